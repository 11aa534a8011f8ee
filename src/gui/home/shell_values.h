#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"

#include <QString>

#include <optional>

// What the shell hands down to the home screen at every redraw.
struct ShellValues
{
    bool showAdvanced = false;
    DuplicateAction defaultDuplicateAction = DuplicateAction::rename;
    SortMode defaultSortMode = SortMode::none;
    bool verifiedCopy = false;
    bool rememberSdPreset = false;
    bool sdAutoStartNextTime = false;
    bool sdImportFullCard = false;
    bool launchOnStartup = false;
    bool startMinimizedToTray = false;
    std::optional<QString> rememberedPresetName;

    bool operator==(const ShellValues &) const = default;
};
