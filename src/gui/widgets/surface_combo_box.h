#pragma once

#include <QComboBox>

// A drop-down drawn in the card's look: a faint rounded surface, the current
// item's text and a chevron, with hover and focus states.
class SurfaceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SurfaceComboBox(QWidget *parent = nullptr);

    // With AdjustToContents, wide enough for the widest item as it is drawn
    // (the drawn font is bolder than the widget's), and never squeezed below.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Draws the current item inside `area`; the painter's font is set.
    virtual void paintCurrentItem(QPainter &painter, const QRect &area);

private:
    QFont itemFont() const;

    bool m_hovered = false;
};
