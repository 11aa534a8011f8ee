#include "gui/home/home_rules.h"

#include <algorithm>

namespace HomeRules {

QRect contentRect(const QSize &window)
{
    const int availableWidth = std::max(0, window.width() - 2 * horizontalMargin);
    const int width = std::min(availableWidth, maxContentWidth);
    const int height = std::max(0, window.height() - 2 * verticalMargin);
    const int left = horizontalMargin + (availableWidth - width) / 2;
    return {left, verticalMargin, width, height};
}

bool isCompact(const QSize &available)
{
    if (available.width() >= neverCompactFromWidth)
        return false;
    return available.width() < compactBelowWidth || available.height() < compactBelowHeight;
}

Shares wideShares(bool historyOpen)
{
    return historyOpen ? Shares{4, 5} : Shares{6, 3};
}

QRect settingsPanelRect(const QSize &window)
{
    const int height = std::max(0, window.height() - 2 * settingsPanelInset);
    return {window.width() - settingsPanelInset - settingsPanelWidth, settingsPanelInset, settingsPanelWidth, height};
}

std::optional<QString> buildSdStatusLine(bool rememberSdPreset,
                                         bool sdAutoStartNextTime,
                                         bool sdImportFullCard,
                                         const std::optional<QString> &rememberedPresetName)
{
    if (!rememberSdPreset && !sdAutoStartNextTime)
        return std::nullopt;
    const QString separator = QStringLiteral(" \u2022 ");
    const QString name = rememberedPresetName ? *rememberedPresetName : QStringLiteral("Preset not set");
    const QString scope = sdImportFullCard ? QStringLiteral("Full card") : QStringLiteral("Media folder");
    const QString mode = sdAutoStartNextTime ? QStringLiteral("SD automation: Auto-start")
                                             : QStringLiteral("SD automation: Remember preset");
    return mode + separator + name + separator + scope;
}

} // namespace HomeRules
