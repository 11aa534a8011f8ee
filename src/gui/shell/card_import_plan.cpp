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

QList<AddJobRequest> jobsFor(const CardScan &scan, const TransferPreset &preset,
                             const QString &destination, const QString &importId)
{
    CardOrigin origin{.importId = importId,
                      .volumeUuid = scan.card.uuid,
                      .volumeLabel = scan.card.label,
                      .mountPoint = scan.card.mountPoint};
    if (scan.fingerprint) {
        origin.fingerprint = scan.fingerprint->digest;
        origin.fileCount = scan.fingerprint->fileCount;
        origin.totalBytes = scan.fingerprint->totalBytes;
    }
    const QStringList backups = backupDestinationsFor(preset, scan.card.mountPoint);
    QList<AddJobRequest> requests;
    for (const QString &source : scan.sources) {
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
                         .verifyCopies = preset.verifyCopies,
                         .card = origin});
    }
    return requests;
}

} // namespace CardImportPlan
