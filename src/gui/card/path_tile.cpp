#include "gui/card/path_tile.h"

#include "gui/style/theme.h"
#include "gui/widgets/icon_button.h"

#include <QPainter>

namespace {
constexpr int regularHeight = 64;
constexpr int compactHeight = 50;
constexpr int removeDiameter = 28;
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

void PathTile::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    update();
}

void PathTile::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

void PathTile::setRemovable(const QString &toolTip)
{
    if (!m_removeButton) {
        m_removeButton = new IconButton(Icons::Shape::cross, Theme::secondaryText, toolTip, this);
        m_removeButton->setObjectName(QStringLiteral("removeButton"));
        m_removeButton->setDiameter(removeDiameter);
        connect(m_removeButton, &QAbstractButton::clicked, this, &PathTile::removeClicked);
        placeRemoveButton();
    }
    m_removeButton->setToolTip(toolTip);
    m_removeButton->setAccessibleName(toolTip);
    update();
}

int PathTile::tileHeight() const
{
    return m_compact ? compactHeight : regularHeight;
}

void PathTile::resizeEvent(QResizeEvent *event)
{
    TileButton::resizeEvent(event);
    placeRemoveButton();
}

void PathTile::placeRemoveButton()
{
    if (m_removeButton)
        m_removeButton->setGeometry(width() - Theme::spaceXs - removeDiameter, (height() - removeDiameter) / 2,
                                    removeDiameter, removeDiameter);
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
    return {320, tileHeight()};
}

QSize PathTile::minimumSizeHint() const
{
    return {160, tileHeight()};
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
    const int badgeSize = m_compact ? 30 : 38;
    const int iconInset = m_compact ? 7 : 9;
    const QRectF badge(Theme::spaceM, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    QColor tint = Theme::accent;
    tint.setAlpha(46);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(badge, m_compact ? 9 : 11, m_compact ? 9 : 11);
    Icons::paint(painter, m_shape, badge.adjusted(iconInset, iconInset, -iconInset, -iconInset),
                 Theme::accentHover.lighter(130));

    int textRight = 0;
    if (m_removeButton) {
        textRight = m_removeButton->geometry().left() - Theme::spaceXs / 2;
    } else {
        const int chevronSize = 18;
        const QRectF chevron(width() - Theme::spaceM - chevronSize, (height() - chevronSize) / 2.0, chevronSize,
                             chevronSize);
        Icons::paint(painter, Icons::Shape::chevronRight, chevron, isHovered() ? Theme::text : Theme::hintText);
        textRight = int(chevron.left()) - Theme::spaceXs;
    }

    const int textLeft = int(badge.right()) + Theme::spaceS;
    const int textWidth = textRight - textLeft;
    QFont labelFont = font();
    labelFont.setPixelSize(Theme::fontSecondary);
    labelFont.setWeight(QFont::DemiBold);
    QFont valueFont = font();
    valueFont.setPixelSize(m_compact ? Theme::fontBody : Theme::fontBody + 1);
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
