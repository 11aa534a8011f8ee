/*
 * Paints a tile's surface from three states: pressed, hovered and focused. The enter and leave
 * events set the hover flag and ask for a repaint, while the pressed and focus states are read
 * from Qt at paint time. A subclass that overrides paintEvent() calls paintSurface() first, then
 * draws its content over it.
 */
#include "gui/widgets/tile_button.h"

#include "gui/style/theme.h"

#include <QKeyEvent>
#include <QPainter>

TileButton::TileButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TileButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TileButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TileButton::keyPressEvent(QKeyEvent *event)
{
    // Plain Return is handled here and does not reach the base class. animateClick() shows the
    // pressed look for a moment, then emits clicked().
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TileButton::paintSurface(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::surface;
    QColor outline = Theme::border;
    // Pressed wins over hovered, since the pointer is usually over the tile during a press.
    if (isDown()) {
        fill = QColor(255, 255, 255, 36);
    } else if (m_hovered) {
        fill = Theme::surfaceHover;
        outline = QColor(255, 255, 255, 56);
    }
    // Keyboard focus: a ring twice as strong as the border, in the focus colour.
    const qreal pen = hasFocus() ? 2.0 : 1.0;
    if (hasFocus())
        outline = Theme::sky;
    painter.setPen(QPen(outline, pen));
    painter.setBrush(fill);
    // The stroke is centred on its path, so the rectangle shrinks by half the pen: 1 pixel for the
    // focus ring, 0.5 for the border. Without this the widget's edge would clip the outline.
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), Theme::radiusTile,
                            Theme::radiusTile);
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter);
}
