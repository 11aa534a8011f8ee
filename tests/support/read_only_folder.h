#pragma once

// Makes a folder refuse new entries for the lifetime of the object, so saves
// into it fail. Permission bits do it for an ordinary user; root ignores them,
// so there the folder is marked immutable instead (ext4, xfs, btrfs, tmpfs).
// isEffective() says whether a file can really no longer be created in it.

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
        , m_native(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_chmodded = ::chmod(native(), 0555) == 0;
            return;
        }
        m_immutable = setImmutable(true);
    }
    ~ReadOnlyFolder() { restore(); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Writable again (the destructor does it too).
    void restore()
    {
        if (m_chmodded)
            ::chmod(native(), 0755);
        if (m_immutable)
            setImmutable(false);
        m_chmodded = m_immutable = false;
    }

    bool isEffective() const
    {
        QFile probe(QDir(m_path).filePath(QStringLiteral(".write-probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return m_chmodded || m_immutable;
    }

private:
    const char *native() const { return m_native.constData(); }

    bool setImmutable(bool on) const
    {
        const int fd = ::open(native(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QByteArray m_native;
    bool m_chmodded = false;
    bool m_immutable = false;
};

} // namespace TestSupport
