#pragma once

#include "core/transfer/file_record.h"
#include "core/transfer/transfer_job.h"

#include <QDateTime>
#include <QList>

// What a job with "Write checksum manifest" leaves in each of its
// destinations once it completed: a new ASC MHL generation in "ascmhl/", the
// plain checksum file of the job's hash ("tovanel.sha256", …) brought up to
// date, and the job's report (HTML and CSV) beside them. Every file is
// written durably.
namespace JobManifests {

// Writes them in the job's destination `destinationIndex` (0: the main one)
// from the records of that destination. Throws FileOps::FileError.
void write(const TransferJob &job, int destinationIndex, const QList<FileRecord> &records, const QDateTime &now);

} // namespace JobManifests
