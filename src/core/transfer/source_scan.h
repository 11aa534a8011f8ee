#pragma once

#include "core/io/fs_path.h"

#include <QByteArray>

#include <functional>

namespace SourceScan {

enum class Result { done, stopped, failed };

// Lists `source` recursively in the order the file system reports entries,
// descending into each folder where it is met. Symbolic links are neither
// followed nor reported; only regular files reach `onFile`, with their path
// below `source` as the file system's bytes ("DCIM/100/a.jpg"). `keepGoing`
// is asked before each entry is looked at; false stops the listing. A folder
// that cannot be opened or read fails the whole listing.
Result listFiles(const FsPath &source, const std::function<bool()> &keepGoing,
                 const std::function<void(const QByteArray &relative)> &onFile);

} // namespace SourceScan
