/*
 * Resolves a preset from what was typed and renders the preset list as tab-separated text or as
 * one JSON object. find() goes from the strictest match to the loosest in separate passes, so an
 * exact id wins over an equal name that stands earlier in the list. Both listings keep the order
 * of the list they are given.
 */
#include "preset_lookup.h"

#include "core/io/app_paths.h"
#include "core/io/json_values.h"

namespace PresetLookup {

std::optional<TransferPreset> find(const QList<TransferPreset> &presets, const QString &nameOrId)
{
    for (const TransferPreset &preset : presets) {
        if (preset.id == nameOrId)
            return preset;
    }
    for (const TransferPreset &preset : presets) {
        if (preset.name == nameOrId)
            return preset;
    }
    // With "Card A" and "CARD A" in the list, "card a" matches both and finds nothing, while "CARD
    // A" has already returned from the pass above.
    std::optional<TransferPreset> found;
    for (const TransferPreset &preset : presets) {
        if (preset.name.compare(nameOrId, Qt::CaseInsensitive) == 0) {
            if (found)
                return std::nullopt; // ambiguous
            found = preset;
        }
    }
    return found;
}

QString listText(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId)
{
    QString text;
    for (const TransferPreset &preset : presets) {
        const bool selected = selectedId && *selectedId == preset.id;
        // A subfolder template is joined even onto "Manual", so it still shows when the preset has
        // no base path.
        QString destination = preset.baseDestinationPath.trimmed().isEmpty()
                                  ? QStringLiteral("Manual")
                                  : preset.baseDestinationPath.trimmed();
        if (!preset.destinationSubfolderTemplate.trimmed().isEmpty())
            destination = AppPaths::joinPath(destination, preset.destinationSubfolderTemplate.trimmed());
        QStringList details = {duplicateActionName(preset.duplicateAction), sortModeName(preset.sortMode)};
        if (!preset.includeExtensions.isEmpty())
            details.append(QStringLiteral("include ") + preset.includeExtensions.join(QLatin1Char(',')));
        if (!preset.excludeFolders.isEmpty())
            details.append(QStringLiteral("exclude ") + preset.excludeFolders.join(QLatin1Char(',')));
        // An unset choice adds no word, which keeps it apart from an explicit "not verified".
        if (preset.verifyCopies)
            details.append(*preset.verifyCopies ? QStringLiteral("verified") : QStringLiteral("not verified"));
        // The id and the texts go in with one arg() call, so a "%3" inside a preset's name is not
        // expanded.
        text += QStringLiteral("%1 %2\t%3\t%4\t%5\n")
                    .arg(selected ? QLatin1Char('*') : QLatin1Char(' '))
                    .arg(preset.id, preset.name, destination, details.join(QStringLiteral(", ")));
    }
    return text;
}

QByteArray listJson(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId)
{
    nlohmann::ordered_json object;
    // Null without a selection, so the key is present either way.
    object["selectedPresetId"] = selectedId ? nlohmann::ordered_json(selectedId->toStdString())
                                            : nlohmann::ordered_json();
    object["presets"] = nlohmann::ordered_json::array();
    for (const TransferPreset &preset : presets)
        object["presets"].push_back(preset.toJson());
    return JsonValues::compact(object);
}

} // namespace PresetLookup
