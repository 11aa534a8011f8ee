#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"
#include "core/presets/transfer_preset.h"

#include <QCoreApplication>
#include <QStringList>

#include <optional>

// The short descriptions of a preset shown in the preset list and on the
// transfer card, in the user's language.
class PresetSummary
{
    Q_DECLARE_TR_FUNCTIONS(PresetSummary)

public:
    // The first `shown` entries joined with ", ", followed by "…" when more exist.
    static QString abbreviatedList(const QStringList &items, int shown);

    // "Skip", "Overwrite" or "Rename".
    static QString duplicateActionLabel(DuplicateAction action);

    // The manage dialog's line: "Base: … • Sort: … • Ext: …".
    static QString manageLine(const TransferPreset &preset);

    // The card's badges: preset, duplicates, sort, then extensions and
    // excluded folders when the selected preset has any. Without a preset the
    // job takes the host's defaults.
    static QStringList cardBadges(const std::optional<TransferPreset> &selected,
                                  DuplicateAction defaultDuplicateAction, SortMode defaultSortMode);
};
