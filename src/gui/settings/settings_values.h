#pragma once

#include <QString>

#include <optional>

// What the settings panel shows: the shell's current values.
struct SettingsValues
{
    bool launchOnStartup = false;
    bool startMinimizedToTray = false;
    bool verifiedCopy = false;
    bool rememberSdPreset = false;
    bool sdAutoStartNextTime = false;
    bool sdImportFullCard = false;
    std::optional<QString> rememberedPresetName;

    bool operator==(const SettingsValues &) const = default;
};
