#pragma once

#include "gui/style/icons.h"

#include <QAbstractButton>

// A round, borderless button showing one painted icon; a faint disc marks
// hover, press and keyboard focus.
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    IconButton(Icons::Shape shape, const QColor &color, const QString &toolTip, QWidget *parent = nullptr);

    void setDiameter(int diameter);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icons::Shape m_shape;
    QColor m_color;
    int m_diameter = 34;
    bool m_hovered = false;
};
