#include "core/io/file_ops.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

namespace {

std::string errorText(const char *operation, const QString &path, int error)
{
    return std::string(operation) + " failed: " + path.toStdString() + ": " + std::strerror(error);
}

} // namespace

FileError::FileError(const char *operation, const QString &path, int error)
    : std::runtime_error(errorText(operation, path, error))
{
}

QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

std::optional<FileStat> statPath(const QString &path)
{
    struct stat st {};
    if (::stat(encodedPath(path).constData(), &st) != 0)
        return std::nullopt;
    FileStat result;
    result.size = st.st_size;
    result.modifiedMs = std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    result.device = st.st_dev;
    result.inode = st.st_ino;
    result.isDirectory = S_ISDIR(st.st_mode);
    result.isRegular = S_ISREG(st.st_mode);
    return result;
}

bool exists(const QString &path)
{
    return statPath(path).has_value();
}

void makeFolders(const QString &path)
{
    if (path.isEmpty())
        return;
    const auto existing = statPath(path);
    if (existing) {
        if (!existing->isDirectory)
            throw FileError("create folder", path, ENOTDIR);
        return;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        makeFolders(path.left(slash));
    if (::mkdir(encodedPath(path).constData(), 0777) != 0) {
        const int error = errno;
        if (error == EEXIST && statPath(path).value_or(FileStat{}).isDirectory)
            return; // made by someone else meanwhile
        throw FileError("create folder", path, error);
    }
}

QByteArray readAt(const QString &path, std::int64_t offset, std::int64_t length)
{
    FileHandle file(openOrThrow(path, O_RDONLY, "open"));
    if (::lseek(file.fd(), offset, SEEK_SET) < 0)
        throw FileError("seek", path, errno);
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(readFull(file.fd(), bytes.data(), length, path)));
    return bytes;
}

void FileHandle::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int openOrThrow(const QString &path, int flags, const char *operation)
{
    int fd;
    do {
        fd = ::open(encodedPath(path).constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(operation, path, errno);
    return fd;
}

std::int64_t readFull(int fd, char *buffer, std::int64_t size, const QString &path)
{
    std::int64_t total = 0;
    while (total < size) {
        const ssize_t n = ::read(fd, buffer + total, static_cast<size_t>(size - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read", path, errno);
        }
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

void writeAll(int fd, const char *buffer, std::int64_t size, const QString &path)
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write", path, errno);
        }
        done += n;
    }
}

} // namespace FileOps
