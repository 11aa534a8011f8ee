#pragma once

#include "core/transfer/transfer_job.h"

#include <QString>
#include <QStringList>

// What a job says beside its status about what it could not copy (files
// unreadable or gone), what it did not copy (files kept
// aside, entries of the source that are no files or could not be read, files
// a card import left on the card) and about files copied under another name.
// The same words in the CLI, the report and the history row.
namespace JobNotes {

// "Kept aside: DCIM/100/C0001.MP4 (a different file has this name)"
QString keptAsideLine(const QString &path);
// "Not copied: DCIM/link.JPG (symbolic link)"
QString notCopiedLine(const NotCopiedEntry &entry);

// "Renamed: DCIM/100/C0001.MP4 → C0001 (1).MP4 (a different file has this name)"
QString renamedLine(const RenamedFile &file);

// "Could not be copied: DCIM/100/C0007.MP4 (Input/output error)"
QString failedLine(const FailedFile &file);
// "3 of 412 files could not be copied"; empty when every file could.
QString failedCountLine(const TransferJob &job);

// "12 files on the card were not imported: PRIVATE/M4ROOT/SUB, AUDIO";
// empty when the import left nothing behind.
QString leftBehindLine(const CardOrigin &card);

// What the job did not copy, one line per file (what a card import left, by place).
QStringList notCopiedLines(const TransferJob &job);
// The files copied under another name, one line each.
QStringList renamedLines(const TransferJob &job);
// The files that could not be copied: their count, then one line each.
QStringList failedLines(const TransferJob &job);
// Every note: what could not be copied, what was not copied, then what was renamed.
QStringList lines(const TransferJob &job);
// Something on the source is not on the destinations.
bool leftSomethingOut(const TransferJob &job);
// The notes in at most one line per kind, for a row of the history:
// "2 files kept aside (a different file has this name): DCIM/a.MP4, DCIM/b.MP4".
QStringList summaryLines(const TransferJob &job);

} // namespace JobNotes
