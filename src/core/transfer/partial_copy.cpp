#include "core/transfer/partial_copy.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>

namespace PartialCopy {

namespace {

constexpr std::int64_t edgeSize = 1024 * 1024;
constexpr std::int64_t resumeToleranceNs = 3'000'000'000;
constexpr std::int64_t timeToleranceNs = 2'000'000'000;

bool sameBytesAt(int a, const FsPath &aPath, int b, const FsPath &bPath, std::int64_t offset, std::int64_t length)
{
    QByteArray left(length, Qt::Uninitialized);
    QByteArray right(length, Qt::Uninitialized);
    return FileOps::readFullAt(a, left.data(), length, offset, aPath) == length
        && FileOps::readFullAt(b, right.data(), length, offset, bPath) == length && left == right;
}

} // namespace

bool matchesBeginningOf(const FsPath &candidate, std::int64_t length, const FsPath &source)
{
    if (length < 1)
        return false;
    try {
        const FileOps::FileHandle a = FileOps::openRegularForReading(candidate);
        const FileOps::FileHandle b = FileOps::openRegularForReading(source);
        const std::int64_t head = std::min(edgeSize, length);
        const std::int64_t tailStart = std::max<std::int64_t>(0, length - edgeSize);
        if (!sameBytesAt(a.fd(), candidate, b.fd(), source, 0, head))
            return false;
        // The tail is compared whenever it reaches past the head, however
        // little: a 1.3 MiB file must match in its last 0.3 MiB too.
        return tailStart == 0 || sameBytesAt(a.fd(), candidate, b.fd(), source, tailStart, length - tailStart);
    } catch (const FileOps::FileError &) {
        return false;
    }
}

bool sourceUnchangedSince(const FileOps::FileStat &source, const FileOps::FileStat &partial)
{
    return source.modifiedNs <= partial.modifiedNs + resumeToleranceNs;
}

bool looksLikeCopyOf(const FileOps::FileStat &candidate, const FileOps::FileStat &source)
{
    return candidate.size == source.size && std::llabs(candidate.modifiedNs - source.modifiedNs) <= timeToleranceNs;
}

} // namespace PartialCopy
