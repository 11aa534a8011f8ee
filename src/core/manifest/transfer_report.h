#pragma once

#include "core/transfer/file_record.h"
#include "core/transfer/transfer_job.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The report of a finished job (completed, failed or cancelled): where from,
// where to, when, how fast, and every file with its hash and whether it was
// verified. Built from the job and its file records; shown by the app, saved
// as CSV (one row per file) or as PDF from the same HTML.
namespace TransferReport {

// Each file's last record per destination (a job that resumed after a stop
// recorded some files twice), by path and then destination.
QList<FileRecord> latestRecords(const QList<FileRecord> &records);

// `recordsProblem`: what reading the records met (JobRecordsFile); a report
// that lists fewer files than the job copied, or whose records could not all
// be read, says it is incomplete and why.
QString html(const TransferJob &job, const QList<FileRecord> &records, const QString &recordsProblem = {});
QByteArray csv(const TransferJob &job, const QList<FileRecord> &records);

// "tovanel-report-<job id>.html" / ".csv", beside the manifests.
QByteArray fileName(const TransferJob &job, const char *extension);

} // namespace TransferReport
