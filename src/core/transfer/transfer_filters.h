#pragma once

#include <QByteArray>
#include <QStringList>

// The filter lists of a job and the test every listed file goes through.
namespace TransferFilters {

// Trimmed, lower-case, "." in front, no empties, first occurrence kept.
QStringList normalizeExts(const QStringList &entries);
// The same without the dot step.
QStringList normalizeFolders(const QStringList &entries);

// Whether a run copies the file at `relative` (its path below the source
// folder, as the file system's bytes): no folder between the source and the
// file is excluded (whole names, any case), and, when extensions are listed,
// the file's extension (any case) is one of them.
bool passes(const QStringList &includeExtensions, const QStringList &excludeFolders, const QByteArray &relative);

} // namespace TransferFilters
