#pragma once

#include <QComboBox>

// A drop-down drawn in the card's look: a faint rounded surface, the current
// item's text and a chevron, with hover and focus states. Every menu of the
// window is one of these. The wheel scrolls the page under a closed menu: it
// changes the choice only while the menu has focus the user gave it from the
// keyboard (Tab), never one it got from a click or a pass of the pointer.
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
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Draws the current item inside `area`; the painter's font is set.
    virtual void paintCurrentItem(QPainter &painter, const QRect &area);

private:
    QFont itemFont() const;

    bool m_hovered = false;
    bool m_takesWheel = false;
};
