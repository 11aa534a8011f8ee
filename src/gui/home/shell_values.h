#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"
#include "gui/settings/settings_values.h"

// What the shell hands down to the home screen at every redraw.
struct ShellValues
{
    bool showSettings = false;
    DuplicateAction defaultDuplicateAction = DuplicateAction::rename;
    SortMode defaultSortMode = SortMode::none;
    SettingsValues settings;

    bool operator==(const ShellValues &) const = default;
};
