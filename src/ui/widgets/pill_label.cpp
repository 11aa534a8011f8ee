#include "ui/widgets/pill_label.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 3;
}

PillLabel::PillLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(Theme::secondaryText)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFontPixelSize(Theme::fontSecondary);
}

void PillLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void PillLabel::setColor(const QColor &color)
{
    m_color = color;
    m_style = Style::outlined;
    update();
}

void PillLabel::setStyle(Style style)
{
    m_style = style;
    update();
}

void PillLabel::setFontPixelSize(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    updateGeometry();
}

QSize PillLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

QSize PillLabel::minimumSizeHint() const
{
    return sizeHint();
}

void PillLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QColor fill;
    QColor outline;
    QColor ink;
    if (m_style == Style::outlined) {
        fill = m_color;
        fill.setAlpha(28);
        outline = m_color;
        ink = m_color;
    } else {
        fill = Theme::surface;
        outline = Theme::border;
        ink = Theme::text;
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
