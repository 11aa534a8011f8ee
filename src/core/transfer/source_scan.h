#pragma once

#include <QString>

#include <functional>

namespace SourceScan {

enum class Result { done, stopped, failed };

// Lists `source` recursively in the order the file system reports entries,
// descending into each folder where it is met. Symbolic links are neither
// followed nor reported; only regular files reach `onFile`. `keepGoing` is
// asked before each entry is looked at; false stops the listing. A folder
// that cannot be opened or read fails the whole listing.
Result listFiles(const QString &source, const std::function<bool()> &keepGoing,
                 const std::function<void(const QString &file)> &onFile);

} // namespace SourceScan
