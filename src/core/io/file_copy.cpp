/*
 * Copies a file in chunks, letting the kernel move the data where it can and falling back to a
 * read and write buffer where it can't. Both ways advance the same two file positions, so the
 * switch can happen at any chunk.
 */
#include "core/io/file_copy.h"

#include "core/io/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace FileCopy {

using namespace FileOps;

Outcome copy(const QString &source, const QString &destination, std::int64_t offset, const ChunkPoint &chunkPoint)
{
    FileHandle in(openOrThrow(source, O_RDONLY, "open"));
    // No O_APPEND: copy_file_range refuses such a target; resume at the end instead.
    const int outFlags = O_WRONLY | O_CREAT | (offset > 0 ? 0 : O_TRUNC);
    FileHandle out(openOrThrow(destination, outFlags, "open"));
    ::posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The destination continues at its end and the source at offset, so the parts join correctly
    // only if the destination already holds exactly offset bytes.
    if (offset > 0 && ::lseek(out.fd(), 0, SEEK_END) < 0)
        throw FileError("seek", destination, errno);
    if (offset > 0 && ::lseek(in.fd(), offset, SEEK_SET) < 0)
        throw FileError("seek", source, errno);
    std::unique_ptr<char[]> buffer; // only when the kernel cannot copy between these files
    bool kernelCopy = true;

    std::int64_t written = 0;
    for (;;) {
        if (!chunkPoint(written))
            return Outcome::stopped;
        std::int64_t n = 0;
        if (kernelCopy) {
            n = ::copy_file_range(in.fd(), nullptr, out.fd(), nullptr, chunkSize, 0);
            // These errors mean the kernel can't copy between this pair. The failed call moved
            // neither position, so the buffer takes over at the same byte.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                kernelCopy = false;
            else if (n < 0)
                throw FileError("write", destination, errno);
        }
        if (!kernelCopy) {
            if (!buffer)
                buffer.reset(new char[chunkSize]);
            n = readFull(in.fd(), buffer.get(), chunkSize, source);
            if (n > 0)
                writeAll(out.fd(), buffer.get(), n, destination);
        }
        if (n == 0)
            break;
        // Reported at the top of the next pass, so the last chunk is counted before the end is
        // noticed.
        written = n;
    }
    in.close();
    // Taken out of the handle so that a write error reported only at close is not lost.
    const int fd = out.release();
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError("close", destination, errno);
    return Outcome::done;
}

} // namespace FileCopy
