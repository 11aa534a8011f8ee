#pragma once

#include "core/transfer/transfer_job.h"

#include <QString>
#include <QStringList>

// Pure path and filter functions of a transfer run. Every function first turns
// backslashes into "/" and then treats "/" as the only separator; paths are
// compared as exact, case-sensitive texts unless a step says lower case.
namespace TransferPaths {

// Part after the last "/", or the whole path; "a/" gives "".
QString basename(const QString &path);
// basename without its extension (".hidden" gives "").
QString basenameWithoutExt(const QString &path);
// Extension of basename with its dot ("a.tar.gz" gives ".gz"), or "".
QString extension(const QString &path);
// Part before the last "/" when that "/" is not the first character, else "".
QString dirname(const QString &path);
// The application's shared join (one "/" added unless `base` ends with one).
QString join(const QString &base, const QString &tail);
// `file` relative to `source` by plain text prefix; its basename when the
// prefix does not match.
QString relativePath(const QString &file, const QString &source);

// Trimmed, lower-case, "." in front, no empties, first occurrence kept.
QStringList normalizeExts(const QStringList &entries);
// The same without the dot step.
QStringList normalizeFolders(const QStringList &entries);

// Whether a run of `job` copies `file` (a path inside the job's source).
bool passesFilters(const TransferJob &job, const QString &file);

// Where `file` goes under the job's destination by its sort mode. Reads the
// file's modification time for the byDate layout.
QString buildSortedDestinationPath(const TransferJob &job, const QString &file);

// "yyyy-MM-dd" of the file's local modification time, or "Unknown Date".
QString dateFolderForFile(const QString &file);
// The extension upper-cased without its dot ("MP4"), or "NO_EXTENSION".
QString fileTypeFolderName(const QString &path);

} // namespace TransferPaths
