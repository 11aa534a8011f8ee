#pragma once

#include "core/cards/card_scan.h"
#include "core/presets/transfer_preset.h"
#include "core/transfer/job_definition.h"

#include <QList>
#include <QString>

#include <optional>

// How a card's import is set up: which preset it uses and the jobs that
// carry it out. Pure functions.
namespace CardImportPlan {

// The preset with `id`, if any.
std::optional<TransferPreset> findPreset(const QList<TransferPreset> &presets, const std::optional<QString> &id);

// The preset an import of a card uses: the one picked on the card's row, else
// the remembered SD preset (while "Remember SD preset" is on), else the
// preset selected on the transfer card (or the first preset). Each only when
// it still exists.
std::optional<TransferPreset> presetFor(const QList<TransferPreset> &presets, const QString &pickedId,
                                        const std::optional<QString> &rememberedId,
                                        const std::optional<QString> &selectedId);

// Where `preset` puts an import of the card mounted at `mountPoint`: its
// folder names the card ({SOURCE_NAME} is the card's name, not "DCIM").
std::optional<QString> destinationFor(const TransferPreset &preset, const QString &mountPoint);
// Where `preset` puts the backups of that import, named the same way.
QStringList backupDestinationsFor(const TransferPreset &preset, const QString &mountPoint);

// How an import lays out the card's files: a preset that puts every file
// side by side (none) keeps the camera's folders instead, since editing
// software reads a card by its structure and cameras repeat file names.
SortMode cardSortMode(SortMode presetMode);

// One job per source of the scan, each as Start Transfer would add it
// with `preset`, all marked as the import `importId` of the card.
QList<AddJobRequest> jobsFor(const CardScan &scan, const TransferPreset &preset,
                             const QString &destination, const QString &importId);

} // namespace CardImportPlan
