/*
 * Builds the one-line summary of the SD automation settings, or nothing when there is none to
 * report.
 */
#include "gui/home/sd_status_line.h"

std::optional<QString> SdStatusLine::build(bool rememberSdPreset,
                                           bool sdAutoStartNextTime,
                                           bool sdImportFullCard,
                                           const std::optional<QString> &rememberedPresetName)
{
    if (!rememberSdPreset && !sdAutoStartNextTime)
        return std::nullopt;
    const QString name = rememberedPresetName ? *rememberedPresetName : tr("Preset not set");
    const QString scope = sdImportFullCard ? tr("Full card") : tr("Media folder");
    // %1 the preset's name, %2 the scope; the separators are bullets (U+2022).
    return sdAutoStartNextTime ? tr("SD automation: Auto-start \u2022 %1 \u2022 %2").arg(name, scope)
                               : tr("SD automation: Remember preset \u2022 %1 \u2022 %2").arg(name, scope);
}
