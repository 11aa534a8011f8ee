/*
 * Sizes and paints a compact button with an icon beside its text. sizeHint() and paintEvent() both
 * measure with labelFont() and the same constants, so a change to one must be matched in the
 * other.
 */
#include "gui/widgets/small_chip_button.h"

#include "gui/style/theme.h"

#include <QPainter>

namespace {
constexpr int glyphSize = 16;
constexpr int gap = 7;
constexpr int padding = 14;
} // namespace

SmallChipButton::SmallChipButton(Icons::Shape shape, const QString &text, QWidget *parent)
    : TileButton(parent)
    , m_shape(shape)
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SmallChipButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(Theme::fontBody);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize SmallChipButton::sizeHint() const
{
    // A text 50 px wide gives 28 + 16 + 7 + 50 = 101.
    return {2 * padding + glyphSize + gap + QFontMetrics(labelFont()).horizontalAdvance(text()), 40};
}

void SmallChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Goes first, as the icon and text are drawn on top.
    paintSurface(painter);
    const int contentWidth = glyphSize + gap + QFontMetrics(labelFont()).horizontalAdvance(text());
    // At the hinted width this equals the padding: (101 - 73) / 2 = 14.
    const int left = (width() - contentWidth) / 2;
    Icons::paint(painter, m_shape, QRectF(left, (height() - glyphSize) / 2.0, glyphSize, glyphSize), Theme::text);
    painter.setFont(labelFont());
    painter.setPen(Theme::text);
    painter.drawText(QRect(left + glyphSize + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
