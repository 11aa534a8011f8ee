/*
 * Decides what to do with a file already standing where a run wants to write: write it anew,
 * append to it, skip it or pick a free name. Sizes rule out most of the work, and bytes are read
 * only when the size alone leaves a partial or finished copy possible. Nothing is written here;
 * the caller acts on the returned Target.
 */
#include "core/transfer/transfer_resume.h"

#include "core/io/file_ops.h"
#include "core/transfer/transfer_paths.h"

#include <algorithm>

namespace TransferResume {

namespace {

constexpr std::int64_t edgeSize = 1024 * 1024;
constexpr std::int64_t resumeToleranceMs = 3000;

bool sameBytesAt(const QString &a, const QString &b, std::int64_t offset, std::int64_t length)
{
    // A read that comes back shorter than asked counts as different, even if the other file is
    // just as short.
    const QByteArray left = FileOps::readAt(a, offset, length);
    return left.size() == length && left == FileOps::readAt(b, offset, length);
}

} // namespace

QString nextAvailableName(const QString &path)
{
    const QString folder = TransferPaths::dirname(path);
    const QString base = TransferPaths::basenameWithoutExt(path);
    const QString ext = TransferPaths::extension(path);
    // Only looks for a free name and does not reserve it: with "a.mov" and "a (1).mov" present the
    // result is "a (2).mov".
    for (qint64 n = 1;; ++n) {
        const QString candidate = TransferPaths::join(folder, QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
        if (!FileOps::exists(candidate))
            return candidate;
    }
}

bool isPartialCopyOf(const QString &destination, std::int64_t destinationSize, const QString &source)
{
    try {
        const std::int64_t head = std::min(edgeSize, destinationSize);
        const std::int64_t tailStart = std::max<std::int64_t>(0, destinationSize - edgeSize);
        return sameBytesAt(destination, source, 0, head)
            && (tailStart < head || sameBytesAt(destination, source, tailStart, destinationSize - tailStart));
    } catch (const FileOps::FileError &) {
        // A file that cannot be read is treated as a different one, so it is never appended to.
        return false;
    }
}

Target resolveDuplicateForResume(DuplicateAction action, const QString &destination, const QString &source,
                                 std::int64_t sourceSize, bool resumedRun)
{
    const auto existing = FileOps::statPath(destination);
    if (!existing)
        return {destination, false};
    const std::int64_t size = existing->size;
    if (size == 0 && sourceSize > 0)
        return {destination, false}; // an empty leftover is written afresh
    if (action == DuplicateAction::overwrite)
        return {destination, false};
    const bool shorter = size >= 1 && size < sourceSize;
    // Tested before skip and rename, so both rules finish an interrupted copy: 4 MiB that match a
    // 10 MiB source are resumed in place.
    if (shorter && isPartialCopyOf(destination, size, source))
        return {destination, true};
    if (action == DuplicateAction::skip)
        return {};
    if (resumedRun && size == sourceSize && isPartialCopyOf(destination, size, source))
        return {}; // finished before the stop: already counted
    return {nextAvailableName(destination), false};
}

bool canResumePartial(const QString &destination, const QString &source)
{
    const auto sourceStat = FileOps::statPath(source);
    const auto destinationStat = FileOps::statPath(destination);
    if (!sourceStat || !destinationStat)
        return false;
    // With the source at 5000 ms, a partial copy written at 2000 ms may be resumed (5000 <= 5000),
    // one written at 1000 ms may not (5000 > 4000).
    return sourceStat->modifiedMs <= destinationStat->modifiedMs + resumeToleranceMs;
}

} // namespace TransferResume
