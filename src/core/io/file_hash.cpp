#include "core/io/file_hash.h"

#include "core/io/file_ops.h"

#include <fcntl.h>
#include <memory>

namespace FileHash {

std::optional<DigestList> hashFile(const FsPath &path, const Options &options)
{
    using namespace FileOps;
    constexpr std::int64_t blockSize = 1024 * 1024;
    FileHandle file = openRegularForReading(path);
    if (options.fromMedium)
        dropCachedPages(file.fd());
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Digests digests(options.algorithms);
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
    std::int64_t total = 0;
    for (;;) {
        if (options.keepGoing && !options.keepGoing(total))
            return std::nullopt;
        const std::int64_t n = readFull(file.fd(), buffer.get(), blockSize, path);
        if (n == 0)
            break;
        digests.update(buffer.get(), static_cast<std::size_t>(n));
        total += n;
    }
    return digests.finishHex();
}

} // namespace FileHash
