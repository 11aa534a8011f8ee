#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: a rounded track with a sliding knob, violet when on.
// Checkable; toggled(bool) reports changes made by the user.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateKnob(qreal from);

    QVariantAnimation *m_knobAnimation;
    qreal m_knobPosition = 0.0; // 0 off, 1 on
    bool m_hovered = false;
};
