#include "preset_lookup.h"

#include "services/app_paths.h"
#include "services/json_values.h"

#include <QDateTime>

namespace PresetLookup {

namespace {

QString lastSegment(const QString &path)
{
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

// Same tokens and order as the card's subfolder templates; the name goes last
// so a folder called "{DATE}" is inserted literally.
QString renderTemplate(QString text, const QString &source)
{
    const QDate today = QDateTime::currentDateTime().date();
    const QString year = QString::number(today.year());
    const QString month = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    const QString day = QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    text.replace(QStringLiteral("{YYYY}"), year);
    text.replace(QStringLiteral("{MM}"), month);
    text.replace(QStringLiteral("{DD}"), day);
    text.replace(QStringLiteral("{DATE}"), year + QLatin1Char('-') + month + QLatin1Char('-') + day);
    text.replace(QStringLiteral("{SOURCE_NAME}"), lastSegment(source));
    return text;
}

} // namespace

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

QString destinationFor(const TransferPreset &preset, const QString &source)
{
    const QString base = preset.baseDestinationPath.trimmed();
    if (base.isEmpty())
        return {};
    const QString subfolder = renderTemplate(preset.destinationSubfolderTemplate.trimmed(), source).trimmed();
    return subfolder.isEmpty() ? base : AppPaths::joinPath(base, subfolder);
}

QString listText(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId)
{
    QString text;
    for (const TransferPreset &preset : presets) {
        const bool selected = selectedId && *selectedId == preset.id;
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
        text += QStringLiteral("%1 %2\t%3\t%4\t%5\n")
                    .arg(selected ? QLatin1Char('*') : QLatin1Char(' '))
                    .arg(preset.id, preset.name, destination, details.join(QStringLiteral(", ")));
    }
    return text;
}

QByteArray listJson(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId)
{
    nlohmann::ordered_json object;
    object["selectedPresetId"] = selectedId ? nlohmann::ordered_json(selectedId->toStdString())
                                            : nlohmann::ordered_json();
    object["presets"] = nlohmann::ordered_json::array();
    for (const TransferPreset &preset : presets)
        object["presets"].push_back(preset.toJson());
    return JsonValues::compact(object);
}

} // namespace PresetLookup
