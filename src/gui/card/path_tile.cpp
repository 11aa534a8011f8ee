/*
 * Draws a tile with an icon, a label and a value line, and works out how wide it must be to show
 * its path in full. textMargins() and valueFont() serve both paintEvent() and wholePathWidth(),
 * which keeps the reported width equal to what the drawing needs. Setters store their value and
 * ask for a repaint; a new path or a change of compactness also tells the layout. The cross is a
 * child widget that takes the chevron's place and is moved along with each resize.
 */
#include "gui/card/path_tile.h"

#include "gui/style/theme.h"
#include "gui/widgets/elided_paths.h"
#include "gui/widgets/icon_button.h"

#include <QPainter>

namespace {
constexpr int regularHeight = 64;
constexpr int compactHeight = 50;
constexpr int removeDiameter = 28;
constexpr int chevronSize = 18;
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
    if (path != m_path)
        updateGeometry(); // the card may widen for it
    m_path = path;
    m_hint = hint;
    setToolTip(path);
    // valueText() picks between the path and the hint, so both must be stored before this.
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
    // The height follows from this flag and the vertical size policy is fixed, so the layout has
    // to ask for the size hint again.
    m_compact = compact;
    updateGeometry();
    update();
}

void PathTile::setRemovable(const QString &toolTip)
{
    // The button is made on the first call only; later calls just change its texts, so
    // removeClicked stays connected once.
    if (!m_removeButton) {
        m_removeButton = new IconButton(Icons::Shape::cross, Theme::secondaryText, toolTip, this);
        m_removeButton->setObjectName(QStringLiteral("removeButton"));
        m_removeButton->setDiameter(removeDiameter);
        connect(m_removeButton, &QAbstractButton::clicked, this, &PathTile::removeClicked);
        // No resize need follow, so the new button is put in its place right away.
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
    // Runs on resizes of tiles without a cross too, hence the check. In a compact tile, 50 high,
    // the 28 pixel button sits at y = (50 - 28) / 2 = 11.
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

int PathTile::badgeSize() const
{
    return m_compact ? 30 : 38;
}

// Any change to where the badge, chevron or cross is drawn has to be repeated here, or the text
// runs into them.
QMargins PathTile::textMargins() const
{
    // The icon's square at the left; the chevron, or the cross, at the right.
    const int right = m_removeButton ? Theme::spaceXs + removeDiameter + Theme::spaceXs / 2
                                     : Theme::spaceM + chevronSize + Theme::spaceXs;
    return {Theme::spaceM + badgeSize() + Theme::spaceS, 0, right, 0};
}

QFont PathTile::valueFont() const
{
    QFont valueFont = font();
    valueFont.setPixelSize(m_compact ? Theme::fontBody : Theme::fontBody + 1);
    // The weight changes the text's width: a path is measured and drawn in DemiBold, a hint in
    // Normal.
    valueFont.setWeight(showsHint() ? QFont::Normal : QFont::DemiBold);
    return valueFont;
}

// The inverse of the text width in paintEvent(): at this tile width, taking both margins off
// leaves the path's advance plus one pixel, so nothing needs shortening.
int PathTile::wholePathWidth() const
{
    if (m_path.isEmpty())
        return 0;
    const QMargins margins = textMargins();
    // One pixel spare: text is measured in fractions.
    return margins.left() + QFontMetrics(valueFont()).horizontalAdvance(m_path) + 1 + margins.right();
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
        // A 2 pixel pen reaches 1 pixel to either side of its line, so the inset of 1 keeps the
        // whole frame inside the tile.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Theme::radiusTile, Theme::radiusTile);
    }

    // Icon in a soft violet square at the left.
    const int badgeSize = this->badgeSize();
    // The inset leaves an icon of 30 - 2 * 7 = 16 pixels in a compact tile and 38 - 2 * 9 = 20 in
    // a regular one.
    const int iconInset = m_compact ? 7 : 9;
    const QRectF badge(Theme::spaceM, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    QColor tint = Theme::accent;
    tint.setAlpha(46);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(badge, m_compact ? 9 : 11, m_compact ? 9 : 11);
    Icons::paint(painter, m_shape, badge.adjusted(iconInset, iconInset, -iconInset, -iconInset),
                 Theme::accentHover.lighter(130));

    if (!m_removeButton) {
        const QRectF chevron(width() - Theme::spaceM - chevronSize, (height() - chevronSize) / 2.0, chevronSize,
                             chevronSize);
        Icons::paint(painter, Icons::Shape::chevronRight, chevron, isHovered() ? Theme::text : Theme::hintText);
    }

    const QMargins margins = textMargins();
    const int textLeft = margins.left();
    const int textWidth = width() - margins.left() - margins.right();
    QFont labelFont = font();
    labelFont.setPixelSize(Theme::fontSecondary);
    labelFont.setWeight(QFont::DemiBold);
    const QFont valueFont = this->valueFont();
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    // Label and value are centred as one block with 2 pixels between them. With line heights of 16
    // and 18 the block is 36 high, so in a 64 pixel tile the label starts at 14 and the value at
    // 14 + 16 + 2 = 32.
    const int blockHeight = labelMetrics.height() + 2 + valueMetrics.height();
    const int top = (height() - blockHeight) / 2;

    painter.setFont(labelFont);
    painter.setPen(Theme::secondaryText);
    painter.drawText(QRect(textLeft, top, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
    painter.setFont(valueFont);
    painter.setPen(showsHint() ? Theme::hintText : Theme::text);
    // Long paths lose whole folders where they tell least; the tooltip has
    // the whole path.
    const QString value = showsHint() ? valueMetrics.elidedText(m_hint, Qt::ElideRight, textWidth)
                                      : ElidedPaths::shorten(valueMetrics, m_path, textWidth);
    painter.drawText(QRect(textLeft, top + labelMetrics.height() + 2, textWidth, valueMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, value);
}
