/*
 * Replaces the combo box's own painting with a rounded surface, the current text and a chevron,
 * while the base class keeps handling the items and the popup. Measuring and painting share
 * itemFont() and the same spacings, so the two must change together. The enter and leave events
 * keep a hover flag that paintEvent() reads. The focus events keep a second flag, which
 * wheelEvent() checks before it lets a notch change the choice.
 */
#include "gui/widgets/surface_combo_box.h"

#include "gui/style/theme.h"
#include "gui/style/icons.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWheelEvent>

SurfaceComboBox::SurfaceComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(38);
    // A plain menu would take focus from the wheel, and with it the next notch.
    setFocusPolicy(Qt::StrongFocus);
}

namespace {
constexpr int arrowSize = 16;
}

// Starts from the widget's font and replaces only size and weight, so the family still follows the
// widget.
QFont SurfaceComboBox::itemFont() const
{
    QFont itemFont = font();
    itemFont.setPixelSize(Theme::fontBody);
    itemFont.setWeight(QFont::DemiBold);
    return itemFont;
}

QSize SurfaceComboBox::sizeHint() const
{
    QSize hint = QComboBox::sizeHint();
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents)
        return hint;
    const QFontMetrics metrics(itemFont());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
    // Adds up the row as paintEvent() lays it out, from left margin to right margin, plus 2 pixels
    // to spare. With a widest item of 80 pixels, the text area there comes to 82, so the item is
    // not elided.
    hint.setWidth(Theme::spaceM + widest + Theme::spaceXs + arrowSize + Theme::spaceS + 2);
    return hint;
}

QSize SurfaceComboBox::minimumSizeHint() const
{
    return sizeAdjustPolicy() == QComboBox::AdjustToContents ? sizeHint() : QComboBox::minimumSizeHint();
}

void SurfaceComboBox::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QComboBox::enterEvent(event);
}

void SurfaceComboBox::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

void SurfaceComboBox::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Decided afresh each time focus arrives; a reason other than these three, such as a click,
    // turns the wheel off.
    m_takesWheel = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QComboBox::focusInEvent(event);
}

void SurfaceComboBox::focusOutEvent(QFocusEvent *event)
{
    // A popup opened from here takes focus for a while; that is no leave.
    if (event->reason() != Qt::PopupFocusReason)
        m_takesWheel = false;
    QComboBox::focusOutEvent(event);
}

void SurfaceComboBox::wheelEvent(QWheelEvent *event)
{
    // Ignored, the wheel goes on to the page around, which scrolls.
    if (!m_takesWheel || !hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void SurfaceComboBox::paintCurrentItem(QPainter &painter, const QRect &area)
{
    painter.setPen(isEnabled() ? Theme::text : Theme::hintText);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, area.width()));
}

void SurfaceComboBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hot = m_hovered && isEnabled();
    // The focus colour wins over the hover outline, and a disabled box shows no hover.
    const QColor outline = hasFocus() ? Theme::sky : (hot ? QColor(255, 255, 255, 56) : Theme::border);
    const qreal pen = hasFocus() ? 2.0 : 1.0;
    painter.setPen(QPen(outline, pen));
    painter.setBrush(hot ? Theme::surfaceHover : Theme::surface);
    // Capped at half the height, so a low box gets round ends at most.
    const qreal radius = qMin<qreal>(Theme::radiusButton, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), radius, radius);

    const QRectF arrow(width() - Theme::spaceS - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize);
    Icons::paint(painter, Icons::Shape::chevronDown, arrow, isEnabled() ? Theme::secondaryText : Theme::hintText);

    // With no item chosen, only the surface and the chevron are drawn.
    if (currentIndex() < 0)
        return;
    painter.setFont(itemFont());
    paintCurrentItem(painter, QRect(Theme::spaceM, 0, int(arrow.left()) - Theme::spaceXs - Theme::spaceM, height()));
}
