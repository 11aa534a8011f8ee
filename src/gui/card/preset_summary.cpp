/*
 * Turns a preset into short display texts, as one line or as a list of badge texts. Both forms
 * shorten their lists through abbreviatedList and take their sort wording from
 * DestinationTemplate, so the same sort mode reads alike in both. Nothing is stored: the texts are
 * built anew on each call.
 */
#include "gui/card/preset_summary.h"

#include "core/presets/destination_template.h"

namespace PresetSummary {
namespace {
const QString bullet = QStringLiteral(" \u2022 ");
const QString ellipsis = QStringLiteral("\u2026");
} // namespace

QString abbreviatedList(const QStringList &items, int shown)
{
    QString text = items.mid(0, shown).join(QStringLiteral(", "));
    // The ellipsis follows the last entry without a comma: five entries with `shown` 4 give "a, b,
    // c, d…", while exactly four give "a, b, c, d".
    if (items.size() > shown)
        text += ellipsis;
    return text;
}

QString manageLine(const TransferPreset &preset)
{
    const QString base = preset.baseDestinationPath.isEmpty() ? QStringLiteral("Manual") : preset.baseDestinationPath;
    const QString extensions =
        preset.includeExtensions.isEmpty() ? QStringLiteral("All") : abbreviatedList(preset.includeExtensions, 4);
    return QStringLiteral("Base: ") + base + bullet + QStringLiteral("Sort: ")
        + DestinationTemplate::sortModeLabel(preset.sortMode) + bullet + QStringLiteral("Ext: ") + extensions;
}

QStringList cardBadges(const std::optional<TransferPreset> &selected, DuplicateAction defaultDuplicateAction,
                       SortMode defaultSortMode)
{
    const DuplicateAction duplicates = selected ? selected->duplicateAction : defaultDuplicateAction;
    const SortMode sort = selected ? selected->sortMode : defaultSortMode;
    QStringList badges{
        QStringLiteral("Preset: ") + (selected ? selected->name : QStringLiteral("None")),
        QStringLiteral("Duplicates: ") + DestinationTemplate::prettyEnum(duplicateActionName(duplicates)),
        QStringLiteral("Sort: ") + DestinationTemplate::sortModeLabel(sort),
    };
    // `selected` is tested first because reading through an empty optional is undefined; without a
    // preset the list stays at three badges.
    if (selected && !selected->includeExtensions.isEmpty())
        badges.append(QStringLiteral("Ext: ") + abbreviatedList(selected->includeExtensions, 3));
    if (selected && !selected->excludeFolders.isEmpty())
        badges.append(QStringLiteral("Excl: ") + abbreviatedList(selected->excludeFolders, 2));
    return badges;
}

} // namespace PresetSummary
