/*
 * Reads a file once, block by block, and feeds each block to all requested digests; hashFile opens
 * the file and leaves the reading to hashOpenFile.
 */
#include "core/io/file_hash.h"

#include "core/io/file_ops.h"

#include <fcntl.h>
#include <memory>

namespace FileHash {

std::optional<DigestList> hashFile(const FsPath &path, const Options &options)
{
    const FileOps::FileHandle file = FileOps::openRegularForReading(path);
    return hashOpenFile(file.fd(), path, options);
}

std::optional<DigestList> hashOpenFile(int fd, const FsPath &path, const Options &options)
{
    using namespace FileOps;
    constexpr std::int64_t blockSize = 1024 * 1024;
    // Must come before the first read, or cached pages could answer it.
    if (options.fromMedium)
        dropCachedPages(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Digests digests(options.algorithms);
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
    std::int64_t total = 0;
    for (;;) {
        // Also asked once after the last block, with the full count, so even a completely read
        // file can still end as nullopt.
        if (options.keepGoing && !options.keepGoing(total))
            return std::nullopt;
        const std::int64_t n = readFull(fd, buffer.get(), blockSize, path);
        if (n == 0)
            break;
        digests.update(buffer.get(), static_cast<std::size_t>(n));
        total += n;
    }
    return digests.finishHex();
}

} // namespace FileHash
