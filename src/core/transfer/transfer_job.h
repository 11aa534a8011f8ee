#pragma once

#include "core/io/digest.h"
#include "core/transfer/card_origin.h"
#include "core/transfer/duplicate_action.h"
#include "core/transfer/error_place.h"
#include "core/transfer/sort_mode.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Coarse state of a job: queued, running and paused are active; the rest are
// history and final.
enum class TransferStatus { queued, running, paused, completed, failed, cancelled };

QString transferStatusName(TransferStatus status);
// The value whose name equals `name` exactly; `queued` when none does.
TransferStatus transferStatusFromName(const QString &name);
bool isActiveStatus(TransferStatus status);
bool isHistoryStatus(TransferStatus status);

namespace Phase {
inline const QString queued = QStringLiteral("Queued");
inline const QString scanning = QStringLiteral("Scanning");
inline const QString copying = QStringLiteral("Copying");
inline const QString verifying = QStringLiteral("Verifying");
inline const QString paused = QStringLiteral("Paused");
inline const QString completed = QStringLiteral("Completed");
inline const QString completedVerified = QStringLiteral("Completed (verified)");
inline const QString failed = QStringLiteral("Failed");
inline const QString cancelled = QStringLiteral("Cancelled");
}

inline constexpr int maxBackupDestinations = 3;

// An entry of the source a job did not copy, and why ("symbolic link").
struct NotCopiedEntry
{
    QString path; // below the source folder
    QString reason;

    bool operator==(const NotCopiedEntry &) const = default;
};

// A file copied under another name because a different file holds its own.
struct RenamedFile
{
    QString path; // below the source folder
    QString as;   // the name the copy got ("C0001 (1).MP4")

    bool operator==(const RenamedFile &) const = default;
};

// A file of the source that could not be copied (unreadable, gone, no longer
// a regular file, changed while read, or read back different twice): the run
// went on with the others.
struct FailedFile
{
    QString path;   // below the source folder
    QString reason; // worded as a job's errorMessage is

    bool operator==(const FailedFile &) const = default;
};

// One copy job. Field names are also the keys of the state file.
struct TransferJob
{
    QString id;
    QString source;
    QString destination;
    DuplicateAction duplicateAction = DuplicateAction::rename;
    SortMode sortMode = SortMode::none;
    QStringList includeExtensions;
    QStringList excludeFolders;
    bool verifyCopies = false;
    // Up to three more destinations, laid out like the main one and written
    // from the same reads of the source.
    QStringList backupDestinations;
    // The digest that verifies copies (and heads the checksum files).
    HashAlgorithm hashAlgorithm = HashAlgorithm::sha256;
    // Each destination gets checksum manifests of what the job wrote.
    bool writeManifest = false;

    std::int64_t totalFiles = 0;
    std::int64_t copiedFiles = 0;
    std::int64_t verifiedFiles = 0;
    std::int64_t totalBytes = 0;
    std::int64_t copiedBytes = 0;
    double progress = 0.0;
    double speedBytesPerSec = 0.0;
    std::optional<std::int64_t> etaSeconds;
    QString phase = Phase::queued;
    TransferStatus status = TransferStatus::queued;
    QString errorMessage; // empty when there is none
    // The file and destination the failure was met at (state file keys
    // "errorFile" and "errorDestination"); empty with no failure.
    ErrorPlace errorPlace;
    // Milliseconds since the Unix epoch: when the job's first run started and
    // when it ended (completed, failed or cancelled); 0 when not yet.
    std::int64_t startedAt = 0;
    std::int64_t finishedAt = 0;
    // The source file the run is copying or verifying; empty between files.
    // Shown while the job runs, never saved.
    QString currentFile;
    // Set when the job imports (part of) a camera card.
    std::optional<CardOrigin> card;
    // Files of the source kept aside because a different file holds their
    // name at a destination and the rule is skip; below the source folder.
    // Such a file is neither copied nor verified.
    QStringList keptAside;
    // What the source holds that is not copied: links, pipes, sockets,
    // devices, and entries that could not be read.
    QList<NotCopiedEntry> notCopied;
    // Files copied under another name (the rule is rename): said, never silent.
    QList<RenamedFile> renamed;
    // Files that could not be copied; a job with any ends failed, its
    // errorMessage the first one's reason. A retry copies only these.
    QList<FailedFile> failedFiles;

    // The main destination first, then the backups.
    QStringList destinations() const { return QStringList{destination} + backupDestinations; }
    bool isActive() const { return isActiveStatus(status); }
    bool isHistory() const { return isHistoryStatus(status); }

    // Views compare snapshots to redraw only the jobs that changed.
    bool operator==(const TransferJob &) const = default;
};
