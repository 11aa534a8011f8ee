#include "core/transfer/transfer_verify.h"

#include "core/io/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <unistd.h>
#include <utility>

namespace TransferVerify {

namespace {

constexpr std::int64_t bufferedBlock = 1024 * 1024;
constexpr std::int64_t directBlock = 8 * 1024 * 1024;
constexpr std::size_t directAlignment = 4096;

struct FreeAligned
{
    void operator()(char *data) const { std::free(data); }
};
using AlignedBuffer = std::unique_ptr<char, FreeAligned>;

AlignedBuffer alignedBuffer()
{
    return AlignedBuffer(static_cast<char *>(std::aligned_alloc(directAlignment, directBlock)));
}

// Turns direct I/O on or off for `fd`; false where the file system has none.
bool setDirect(int fd, bool on)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

// One block at `position`; shorter only at the end of the file.
std::int64_t readDirectBlock(int fd, char *into, std::int64_t position, const FsPath &path)
{
    std::int64_t got = 0;
    while (got < directBlock) {
        const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(directBlock - got), position + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileOps::FileError("read", path, errno);
        if (n == 0 || (got + n) % static_cast<std::int64_t>(directAlignment) != 0)
            return got + n; // the end of the file
        got += n;
    }
    return got;
}

// Reads the whole file into `digest` with direct I/O, the next block on its
// way while one is hashed. False when stopped.
bool hashDirect(int fd, const FsPath &path, Digest &digest, const KeepGoing &keepGoing)
{
    AlignedBuffer first = alignedBuffer();
    AlignedBuffer second = alignedBuffer();
    if (!first || !second)
        throw FileOps::FileError("read", path, ENOMEM);
    char *current = first.get();
    char *next = second.get();
    // Declared after the buffers: it is waited for before they go.
    std::future<std::int64_t> pending =
        std::async(std::launch::async, readDirectBlock, fd, current, std::int64_t(0), std::cref(path));
    for (std::int64_t position = 0;;) {
        const std::int64_t n = pending.get();
        position += n;
        const bool more = n == directBlock;
        if (more)
            pending = std::async(std::launch::async, readDirectBlock, fd, next, position, std::cref(path));
        if (!keepGoing())
            return false;
        digest.update(current, static_cast<std::size_t>(n));
        if (!more)
            return true;
        std::swap(current, next);
    }
}

bool hashBuffered(int fd, const FsPath &path, std::int64_t size, Digest &digest, const KeepGoing &keepGoing)
{
    // No larger than the file (plus the byte that finds its end) and not
    // zeroed: most copies are small, and each is read back on its own.
    const std::int64_t block = std::min(bufferedBlock, size + 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(block));
    for (std::int64_t position = 0;;) {
        if (!keepGoing())
            return false;
        const std::int64_t n = FileOps::readFullAt(fd, buffer.get(), block, position, path);
        if (n == 0)
            return true;
        digest.update(buffer.get(), static_cast<std::size_t>(n));
        position += n;
    }
}

} // namespace

Result verifyCopy(int fd, const FsPath &path, std::int64_t sourceSize, const QByteArray &sourceDigest,
                  HashAlgorithm algorithm, const KeepGoing &keepGoing, bool cacheDropped)
{
    try {
        if (FileOps::statOpen(fd, path).size != sourceSize)
            return {false, sizesDiffer};
        if (!cacheDropped)
            FileOps::dropCachedPages(fd);
        Digest digest(algorithm);
        bool read = false;
        if (sourceSize >= directReadFrom && setDirect(fd, true)) {
            try {
                read = hashDirect(fd, path, digest, keepGoing);
            } catch (const FileOps::FileError &error) {
                setDirect(fd, false);
                // Refused by the file system after all: read it the usual way.
                if (error.code() != EINVAL)
                    throw;
                digest = Digest(algorithm);
                read = hashBuffered(fd, path, sourceSize, digest, keepGoing);
            }
            setDirect(fd, false);
        } else {
            read = hashBuffered(fd, path, sourceSize, digest, keepGoing);
        }
        if (!read)
            return {};
        if (digest.finishHex() != sourceDigest)
            return {false, contentDiffers};
        return {true, {}};
    } catch (const FileOps::FileError &) {
        return {false, unreadable};
    }
}

} // namespace TransferVerify
