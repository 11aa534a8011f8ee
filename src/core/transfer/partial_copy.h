#pragma once

#include "core/io/file_ops.h"

#include <cstdint>

// How a run tells an interrupted copy, or a finished one, from a different
// file that happens to have the same name.
namespace PartialCopy {

// Whether the first `length` bytes of `candidate` can be the beginning of
// `source`: its first and its last MiB (of those `length` bytes) equal the
// source's bytes at the same offsets. False when either cannot be read.
bool matchesBeginningOf(const FsPath &candidate, std::int64_t length, const FsPath &source);

// Resuming is refused when the source was modified more than 3 seconds after
// the partial copy was last written.
bool sourceUnchangedSince(const FileOps::FileStat &source, const FileOps::FileStat &partial);

// Same size and the same modification time (within the 2 seconds the
// coarsest file systems, FAT among them, round to). Copies keep their
// source's time, so this is how an earlier copy of the same file looks.
bool looksLikeCopyOf(const FileOps::FileStat &candidate, const FileOps::FileStat &source);

} // namespace PartialCopy
