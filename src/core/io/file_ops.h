#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// Thin POSIX file helpers of a transfer run. Failures are FileError exceptions
// whose text names the operation, the path and the system's message, e.g.
// "write failed: /dest/a.mp4: No space left on device".
namespace FileOps {

class FileError : public std::runtime_error
{
public:
    FileError(const char *operation, const QString &path, int error);
    using std::runtime_error::runtime_error;
};

struct FileStat
{
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0; // since the Unix epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isDirectory = false;
    bool isRegular = false;

    bool sameFileAs(const FileStat &other) const { return device == other.device && inode == other.inode; }
};

QByteArray encodedPath(const QString &path);

// stat() of the path, following symbolic links; nullopt when that fails.
std::optional<FileStat> statPath(const QString &path);
bool exists(const QString &path);

// Creates `path` with its missing parents; an existing folder is fine.
void makeFolders(const QString &path);

// Up to `length` bytes of the file from `offset`; throws when it cannot be read.
QByteArray readAt(const QString &path, std::int64_t offset, std::int64_t length);

// Closes a descriptor on every way out of a scope.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() { close(); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd() const { return m_fd; }
    void close();
    // Gives up ownership, for a close whose result matters.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

int openOrThrow(const QString &path, int flags, const char *operation);
// One read of up to `size` bytes, repeated only while interrupted or short of
// a full buffer before the end of the file.
std::int64_t readFull(int fd, char *buffer, std::int64_t size, const QString &path);
void writeAll(int fd, const char *buffer, std::int64_t size, const QString &path);

} // namespace FileOps
