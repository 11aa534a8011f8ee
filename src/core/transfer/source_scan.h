#pragma once

#include "core/io/fs_path.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace SourceScan {

enum class Result { done, stopped, failed };

// An entry of the source that is neither a regular file nor a folder, or
// whose type could not be read.
struct OtherEntry
{
    QByteArray relative;
    QString reason;          // "symbolic link", "pipe", … or why it could not be read
    bool unreadable = false; // its type could not be read (a read error of the card)
};

struct Callbacks
{
    // Asked before each entry is looked at; false stops the listing.
    std::function<bool()> keepGoing;
    // Each regular file, with its path below the source as the file
    // system's bytes ("DCIM/100/a.jpg").
    std::function<void(const QByteArray &relative)> onFile;
    // Each entry that is no file or folder: it is not copied, and is named.
    std::function<void(const OtherEntry &entry)> onOther;
    // Test hook: an errno here stands in for the result of reading the
    // entry's type (lstat), as a dying card's read error would.
    std::function<std::optional<int>(const QByteArray &relative)> typeReadError = {};
};

// Lists `source` recursively in the order the file system reports entries,
// descending into each folder where it is met. Symbolic links are not
// followed. A folder that cannot be opened or read fails the whole listing.
Result list(const FsPath &source, const Callbacks &callbacks);

} // namespace SourceScan
