#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"
#include "core/presets/transfer_preset.h"

#include <QStringList>

#include <optional>

// The short descriptions of a preset shown in lists and on the card.
namespace PresetSummary {

// The first `shown` entries joined with ", ", followed by "…" when more exist.
QString abbreviatedList(const QStringList &items, int shown);

// The manage dialog's line: "Base: … • Sort: … • Ext: …".
QString manageLine(const TransferPreset &preset);

// The card's badges: preset, duplicates, sort, then extensions and excluded
// folders when the selected preset has any. Without a preset the job takes
// the host's defaults.
QStringList cardBadges(const std::optional<TransferPreset> &selected, DuplicateAction defaultDuplicateAction,
                       SortMode defaultSortMode);

} // namespace PresetSummary
