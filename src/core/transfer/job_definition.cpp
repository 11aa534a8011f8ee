#include "core/transfer/job_definition.h"

#include "core/transfer/transfer_filters.h"

JobDefinition JobDefinition::fromRequest(const AddJobRequest &request, bool defaultVerify)
{
    JobDefinition definition;
    definition.source = request.source;
    definition.destination = request.destination;
    for (const QString &backup : request.backupDestinations) {
        if (!backup.isEmpty() && definition.backupDestinations.size() < maxBackupDestinations)
            definition.backupDestinations.append(backup);
    }
    definition.duplicateAction = request.duplicateAction;
    definition.sortMode = request.sortMode;
    definition.includeExtensions = TransferFilters::normalizeExts(request.includeExtensions);
    definition.excludeFolders = TransferFilters::normalizeFolders(request.excludeFolders);
    definition.verifyCopies = request.verifyCopies.value_or(defaultVerify);
    definition.hashAlgorithm = request.hashAlgorithm;
    definition.writeManifest = request.writeManifest;
    definition.card = request.card;
    definition.secondRead = request.secondRead;
    definition.alreadySafe = request.alreadySafe;
    definition.pictureCheck = request.pictureCheck;
    definition.cascade = request.cascade && !definition.backupDestinations.isEmpty();
    return definition;
}

AddJobRequest JobDefinition::request() const
{
    return {.source = source,
            .destination = destination,
            .duplicateAction = duplicateAction,
            .sortMode = sortMode,
            .startNow = false,
            .includeExtensions = includeExtensions,
            .excludeFolders = excludeFolders,
            .backupDestinations = backupDestinations,
            .hashAlgorithm = hashAlgorithm,
            .writeManifest = writeManifest,
            .verifyCopies = verifyCopies,
            .card = card,
            .secondRead = secondRead,
            .pictureCheck = pictureCheck,
            .alreadySafe = alreadySafe,
            .cascade = cascade};
}
