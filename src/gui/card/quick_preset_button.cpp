/*
 * Paints a two-line tile from values copied out of the preset at construction. The tile keeps no
 * link to the preset, so a later edit shows only on a newly made tile. modeText supplies both the
 * painted second line and the accessible description, which keeps the two in step.
 */
#include "gui/card/quick_preset_button.h"

#include "gui/style/theme.h"
#include "gui/style/icons.h"

#include <QPainter>

QuickPresetButton::QuickPresetButton(const TransferPreset &preset, QWidget *parent)
    : TileButton(parent)
    , m_presetId(preset.id)
    , m_name(preset.name)
    , m_filtersExtensions(!preset.includeExtensions.isEmpty())
    , m_autoStart(preset.autoStart)
{
    setObjectName(QStringLiteral("quickPreset"));
    // The name and mode are painted by hand, so a screen reader learns them only from these
    // properties.
    setAccessibleName(m_name);
    setAccessibleDescription(modeText());
    setToolTip(m_name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString QuickPresetButton::modeText() const
{
    return m_autoStart ? tr("Start now") : tr("Queue");
}

QSize QuickPresetButton::sizeHint() const
{
    return {140, 58};
}

QSize QuickPresetButton::minimumSizeHint() const
{
    return {60, 58};
}

void QuickPresetButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter);

    const int iconSize = 18;
    const QRectF iconBox(Theme::spaceS, (height() - iconSize) / 2.0, iconSize, iconSize);
    Icons::paint(painter, m_filtersExtensions ? Icons::Shape::sparkle : Icons::Shape::bolt, iconBox,
                 m_autoStart ? Theme::amber : Theme::lightBlue);

    const int textLeft = int(iconBox.right()) + 10;
    const int textWidth = width() - textLeft - Theme::spaceS;
    QFont nameFont = font();
    nameFont.setPixelSize(Theme::fontBody);
    nameFont.setWeight(QFont::DemiBold);
    QFont modeFont = font();
    modeFont.setPixelSize(Theme::fontSecondary);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics modeMetrics(modeFont);
    // Centres the two lines and the one-pixel gap between them as a block: a height of 58 with
    // lines of 18 and 15 gives (58 - 18 - 15 - 1) / 2 = 12.
    const int top = (height() - nameMetrics.height() - modeMetrics.height() - 1) / 2;

    painter.setFont(nameFont);
    painter.setPen(Theme::text);
    painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));
    painter.setFont(modeFont);
    painter.setPen(Theme::hintText);
    painter.drawText(QRect(textLeft, top + nameMetrics.height() + 1, textWidth, modeMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, modeMetrics.elidedText(modeText(), Qt::ElideRight, textWidth));
}
