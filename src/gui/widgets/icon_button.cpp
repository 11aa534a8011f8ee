/*
 * Paints a round icon button whose look is worked out afresh at each repaint. The hover flag is
 * kept by the enter and leave events, while pressed, focused and enabled come from
 * QAbstractButton.
 */
#include "gui/widgets/icon_button.h"

#include "gui/style/theme.h"

#include <QPainter>

IconButton::IconButton(Icons::Shape shape, const QColor &color, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent)
    , m_shape(shape)
    , m_color(color)
{
    setToolTip(toolTip);
    // The button has no text, so screen readers get the tooltip as its name.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setDiameter(int diameter)
{
    m_diameter = diameter;
    // The size policy is fixed, so the layout must ask for sizeHint() again.
    updateGeometry();
}

QSize IconButton::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outer half of the 2 px focus ring.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = Qt::transparent;
    // Tested before hover, because a button pressed with the mouse is hovered too.
    if (isDown())
        fill = QColor(255, 255, 255, 36);
    else if (m_hovered)
        fill = Theme::surfaceHover;
    painter.setPen(hasFocus() ? QPen(Theme::sky, 2) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    QColor ink = m_color;
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.4);
    // At the default 34 px, 18.7 rounds to a 19 px icon, placed 7.5 px in.
    const qreal glyph = qRound(width() * 0.55);
    const QRectF box((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    Icons::paint(painter, m_shape, box, ink);
}
