#pragma once

#include "core/transfer/file_record.h"

#include <QList>
#include <QString>

// The file records of each job, kept in a small file of their own in the data
// folder ("records/<job id>.jsonl", one JSON object a line) rather than in the
// job list, so the list stays small. Appended to by runs as files finish,
// read for reports, removed when the job leaves the history.
namespace JobRecordsFile {

QString folder();                        // <data folder>/records
QString pathFor(const QString &jobId);

// Appends the records; false when the file cannot be written (a report then
// lacks them, the copies do not).
bool append(const QString &jobId, const QList<FileRecord> &records);
// Every record in the order written; lines that do not parse are passed over.
QList<FileRecord> read(const QString &jobId);
bool exists(const QString &jobId);
void remove(const QString &jobId);

} // namespace JobRecordsFile
