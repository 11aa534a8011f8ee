#pragma once

#include "core/transfer/duplicate_action.h"

#include <QString>

#include <cstdint>

// Decisions about a file that already exists where a run wants to write.
namespace TransferResume {

struct Target
{
    QString path;           // where to write; empty to skip the file
    bool resumable = false; // `path` holds a real partial copy to append to
};

// The first free "<name> (<n>)<ext>" beside `path`, n counting from 1.
QString nextAvailableName(const QString &path);

// A shorter destination is only a partial copy of the source when its first
// and last MiB equal the source's bytes at the same offsets; anything else is
// a different file that must not be appended to. At the source's full size
// the same test tells a finished copy from a different file of that size.
bool isPartialCopyOf(const QString &destination, std::int64_t destinationSize, const QString &source);

// Where a file of `sourceSize` bytes goes when `destination` may exist:
// - nothing there, or an empty file while the source is not: `destination`;
// - a real partial copy: `destination`, resumable unless overwriting;
// - otherwise overwrite writes `destination`, skip skips, rename writes beside.
// In a resumed run (a job continuing after a stop) rename skips a destination
// that is the copy an earlier run of the job finished (same size, same first
// and last MiB), instead of copying the file a second time.
Target resolveDuplicateForResume(DuplicateAction action, const QString &destination, const QString &source,
                                 std::int64_t sourceSize, bool resumedRun = false);

// Resuming is refused when the source was modified more than 3 seconds after
// the partial copy was last written, or when a time cannot be read.
bool canResumePartial(const QString &destination, const QString &source);

} // namespace TransferResume
