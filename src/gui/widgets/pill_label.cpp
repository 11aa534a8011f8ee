/*
 * Measures and paints a pill-shaped label. The static sizeFor() and paint() hold the look, and the
 * widget goes through them with pillFont(), so its pills match those painted elsewhere. Setters
 * that can change the size call updateGeometry() as well as update(); colour and style need only a
 * repaint.
 */
#include "gui/widgets/pill_label.h"

#include "gui/style/theme.h"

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
    // Shrinks below its text when room is short, and elides: a long preset
    // name must never widen the card it sits in.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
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
    // The filled look ignores m_color but does not clear it, so a return to outlined shows the
    // last colour again.
    m_style = style;
    update();
}

void PillLabel::setFontPixelSize(int pixels)
{
    m_pixelSize = pixels;
    updateGeometry();
    update();
}

QFont PillLabel::pillFont() const
{
    // Built here rather than set with setFont(): the application style sheet
    // gives every widget one font size and would override it.
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize PillLabel::sizeHint() const
{
    return sizeFor(m_text, pillFont());
}

QSize PillLabel::minimumSizeHint() const
{
    // Room for an ellipsis and a little of the text.
    const QFontMetrics metrics(pillFont());
    const QSize full = sizeHint();
    // qMin() keeps the minimum from exceeding the size hint when the text is shorter than the
    // sample.
    return {qMin(full.width(), 2 * horizontalPadding + metrics.horizontalAdvance(QStringLiteral("Ab…"))),
            full.height()};
}

QSize PillLabel::sizeFor(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    // A text 40 px wide in a font 14 px high gives 58 by 20.
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void PillLabel::paint(QPainter &painter, const QRect &rect, const QString &text, Style style, const QColor &color)
{
    // The painter may be the caller's, so its pen, brush and render hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px border falls on whole pixels and stays inside the rectangle.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QColor fill;
    QColor outline;
    QColor ink;
    if (style == Style::outlined) {
        fill = color;
        fill.setAlpha(28);
        outline = color;
        ink = color;
    } else {
        fill = Theme::surface;
        outline = Theme::border;
        ink = Theme::text;
    }
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(ink);
    // The extra pixel is slack against eliding at the natural size: a 40 px text in a 58 px pill
    // is allowed 41. qMax() covers a pill narrower than its padding.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight,
                                                           qMax(0, rect.width() - 2 * horizontalPadding + 1));
    painter.drawText(rect, Qt::AlignCenter, shown);
    painter.restore();
}

void PillLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Must come before paint(), which both elides and draws with the painter's current font.
    painter.setFont(pillFont());
    paint(painter, rect(), m_text, m_style, m_color);
}
