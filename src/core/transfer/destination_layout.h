#pragma once

#include "core/io/fs_path.h"
#include "core/transfer/sort_mode.h"

#include <QByteArray>

#include <cstdint>

// Where a file goes under a destination folder, and the names the copy uses on
// its way there. Names are the file system's bytes; only "/" separates.
namespace DestinationLayout {

// The extension of a file name with its dot ("a.tar.gz" gives ".gz",
// ".hidden" gives ".hidden"), or empty.
QByteArray extension(const QByteArray &name);
// The name without its extension (".hidden" gives "").
QByteArray basenameWithoutExt(const QByteArray &name);
// The extension trimmed, without its dot, upper-cased ("MP4"); "NO_EXTENSION"
// when there is none.
QByteArray fileTypeFolderName(const QByteArray &name);
// "yyyy-MM-dd" of a modification time in local time, or "Unknown Date".
QByteArray dateFolder(std::int64_t modifiedNs);

// The path of the file at `relative` (below the source folder) under
// `destination` by the sort mode: flat, in a date folder, in a type folder,
// or mirroring the source's folders.
FsPath destinationFor(const FsPath &destination, SortMode mode, const QByteArray &relative, std::int64_t modifiedNs);

// "<name> (<n>)<extension>" beside `path` ("clip.mp4" gives "clip (2).mp4").
FsPath numberedName(const FsPath &path, std::int64_t n);

// The hidden name a copy is written under beside its final name, until it is
// whole and on the medium. The same final name always gives the same
// temporary name, so an interrupted copy is found and continued.
FsPath temporaryNameFor(const FsPath &finalPath);

} // namespace DestinationLayout
