/*
 * Builds display texts from a preset's values, translating the fixed words and taking the sort
 * wording from DestinationTemplate. Long lists go through abbreviatedList, so a line or badge
 * shows only the first few entries.
 */
#include "core/presets/preset_summary.h"

#include "core/presets/destination_template.h"

namespace {
const QString ellipsis = QStringLiteral("\u2026");
} // namespace

QString PresetSummary::abbreviatedList(const QStringList &items, int shown)
{
    // mid() stops at the end of a shorter list. With shown = 2, three items a, b, c give "a, b"
    // and then the ellipsis.
    QString text = items.mid(0, shown).join(QStringLiteral(", "));
    if (items.size() > shown)
        text += ellipsis;
    return text;
}

QString PresetSummary::duplicateActionLabel(DuplicateAction action)
{
    switch (action) {
    case DuplicateAction::skip:
        return tr("Skip");
    case DuplicateAction::overwrite:
        return tr("Overwrite");
    case DuplicateAction::rename:
        return tr("Rename");
    }
    return tr("Rename");
}

// All three values go into one arg() call, which fills the markers in a single pass; with chained
// calls, a "%2" inside the folder path would itself be replaced.
QString PresetSummary::manageLine(const TransferPreset &preset)
{
    const QString base = preset.baseDestinationPath.isEmpty() ? tr("Manual") : preset.baseDestinationPath;
    const QString extensions =
        preset.includeExtensions.isEmpty() ? tr("All") : abbreviatedList(preset.includeExtensions, 4);
    // The separators are bullets (U+2022).
    return tr("Base: %1 \u2022 Sort: %2 \u2022 Ext: %3")
        .arg(base, DestinationTemplate::sortModeLabel(preset.sortMode), extensions);
}

QStringList PresetSummary::cardBadges(const std::optional<TransferPreset> &selected,
                                      DuplicateAction defaultDuplicateAction, SortMode defaultSortMode)
{
    const DuplicateAction duplicates = selected ? selected->duplicateAction : defaultDuplicateAction;
    const SortMode sort = selected ? selected->sortMode : defaultSortMode;
    QStringList badges{
        tr("Preset: %1").arg(selected ? selected->name : tr("None")),
        tr("Duplicates: %1").arg(duplicateActionLabel(duplicates)),
        tr("Sort: %1").arg(DestinationTemplate::sortModeLabel(sort)),
    };
    // The filter badges need a selected preset, since the defaults passed in cover only duplicates
    // and sorting.
    if (selected && !selected->includeExtensions.isEmpty())
        badges.append(tr("Ext: %1").arg(abbreviatedList(selected->includeExtensions, 3)));
    if (selected && !selected->excludeFolders.isEmpty())
        badges.append(tr("Excl: %1").arg(abbreviatedList(selected->excludeFolders, 2)));
    return badges;
}
