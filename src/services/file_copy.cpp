/*
 * Copies a file in chunks through one reused buffer, from the start or from an offset.
 */
#include "services/file_copy.h"

#include "services/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace FileCopy {

using namespace FileOps;

Outcome copy(const QString &source, const QString &destination, std::int64_t offset, const ChunkPoint &chunkPoint)
{
    FileHandle in(openOrThrow(source, O_RDONLY, "open"));
    // An offset above zero appends, so the destination must already hold exactly that many bytes
    // of the source; at zero, old content is cut off.
    const int outFlags = O_WRONLY | O_CREAT | (offset > 0 ? O_APPEND : O_TRUNC);
    FileHandle out(openOrThrow(destination, outFlags, "open"));
    ::posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<char[]> buffer(new char[chunkSize]);
    if (offset > 0 && ::lseek(in.fd(), offset, SEEK_SET) < 0)
        throw FileError("seek", source, errno);

    std::int64_t written = 0;
    for (;;) {
        // Asked before every read, the first included; a stop leaves the partial destination in
        // place.
        if (!chunkPoint(written))
            return Outcome::stopped;
        const std::int64_t n = readFull(in.fd(), buffer.get(), chunkSize, source);
        if (n == 0)
            break;
        writeAll(out.fd(), buffer.get(), n, destination);
        written = n;
    }
    in.close();
    // Closed by hand because close() can report a late write error. After EINTR, Linux has already
    // released the descriptor.
    const int fd = out.release();
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError("close", destination, errno);
    return Outcome::done;
}

} // namespace FileCopy
