#include "gui/shell/card_import_plan.h"

#include "core/presets/destination_template.h"

namespace CardImportPlan {

std::optional<TransferPreset> findPreset(const QList<TransferPreset> &presets, const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const TransferPreset &preset : presets) {
        if (preset.id == *id)
            return preset;
    }
    return std::nullopt;
}

std::optional<TransferPreset> presetFor(const QList<TransferPreset> &presets, const QString &pickedId,
                                        const std::optional<QString> &rememberedId,
                                        const std::optional<QString> &selectedId)
{
    for (const auto &id : {std::optional(pickedId), rememberedId, selectedId}) {
        if (auto preset = findPreset(presets, id))
            return preset;
    }
    return presets.isEmpty() ? std::nullopt : std::optional(presets.first());
}

std::optional<QString> destinationFor(const TransferPreset &preset, const QString &mountPoint)
{
    return DestinationTemplate::presetDestination(preset, mountPoint);
}

QStringList backupDestinationsFor(const TransferPreset &preset, const QString &mountPoint)
{
    return DestinationTemplate::presetBackupDestinations(preset, mountPoint).mid(0, maxBackupDestinations);
}

QList<AddJobRequest> jobsFor(const CardInspection &inspection, const TransferPreset &preset,
                             const QString &destination, const QString &importId)
{
    CardOrigin origin{.importId = importId,
                      .volumeUuid = inspection.card.uuid,
                      .volumeLabel = inspection.card.label,
                      .mountPoint = inspection.card.mountPoint};
    if (inspection.fingerprint) {
        origin.fingerprint = inspection.fingerprint->digest;
        origin.fileCount = inspection.fingerprint->fileCount;
        origin.totalBytes = inspection.fingerprint->totalBytes;
    }
    const QStringList backups = backupDestinationsFor(preset, inspection.card.mountPoint);
    QList<AddJobRequest> requests;
    for (const QString &source : inspection.sources) {
        requests.append({.source = source,
                         .destination = destination,
                         .duplicateAction = preset.duplicateAction,
                         .sortMode = preset.sortMode,
                         .startNow = true,
                         .includeExtensions = preset.includeExtensions,
                         .excludeFolders = preset.excludeFolders,
                         .backupDestinations = backups,
                         .hashAlgorithm = preset.hashAlgorithm,
                         .writeManifest = preset.writeManifest,
                         .card = origin});
    }
    return requests;
}

} // namespace CardImportPlan
