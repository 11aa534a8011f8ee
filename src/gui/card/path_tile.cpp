#include "gui/card/path_tile.h"

#include "gui/style/theme.h"

#include <QPainter>

namespace {
constexpr int tileHeight = 64;
constexpr int badgeSize = 38;
} // namespace

PathTile::PathTile(Icons::Shape shape, const QString &label, QWidget *parent)
    : TileButton(parent)
    , m_shape(shape)
    , m_label(label)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PathTile::setValue(const QString &path, const QString &hint)
{
    m_path = path;
    m_hint = hint;
    setToolTip(path);
    setAccessibleDescription(valueText());
    update();
}

void PathTile::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize PathTile::sizeHint() const
{
    return {320, tileHeight};
}

QSize PathTile::minimumSizeHint() const
{
    return {160, tileHeight};
}

void PathTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter);
    if (m_highlighted) {
        painter.setPen(QPen(Theme::accentHover, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Theme::radiusTile, Theme::radiusTile);
    }

    // Icon in a soft violet square at the left.
    const QRectF badge(Theme::spaceM, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    QColor tint = Theme::accent;
    tint.setAlpha(46);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(badge, 11, 11);
    Icons::paint(painter, m_shape, badge.adjusted(9, 9, -9, -9), Theme::accentHover.lighter(130));

    const int chevronSize = 18;
    const QRectF chevron(width() - Theme::spaceM - chevronSize, (height() - chevronSize) / 2.0, chevronSize,
                         chevronSize);
    Icons::paint(painter, Icons::Shape::chevronRight, chevron, isHovered() ? Theme::text : Theme::hintText);

    const int textLeft = int(badge.right()) + Theme::spaceS;
    const int textWidth = int(chevron.left()) - Theme::spaceXs - textLeft;
    QFont labelFont = font();
    labelFont.setPixelSize(Theme::fontSecondary);
    labelFont.setWeight(QFont::DemiBold);
    QFont valueFont = font();
    valueFont.setPixelSize(Theme::fontBody + 1);
    valueFont.setWeight(showsHint() ? QFont::Normal : QFont::DemiBold);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    const int blockHeight = labelMetrics.height() + 2 + valueMetrics.height();
    const int top = (height() - blockHeight) / 2;

    painter.setFont(labelFont);
    painter.setPen(Theme::secondaryText);
    painter.drawText(QRect(textLeft, top, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
    painter.setFont(valueFont);
    painter.setPen(showsHint() ? Theme::hintText : Theme::text);
    // Long paths lose their middle, so the card and the folder stay readable.
    const QString value = valueMetrics.elidedText(valueText(), showsHint() ? Qt::ElideRight : Qt::ElideMiddle,
                                                  textWidth);
    painter.drawText(QRect(textLeft, top + labelMetrics.height() + 2, textWidth, valueMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, value);
}
