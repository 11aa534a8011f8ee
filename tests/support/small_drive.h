#pragma once

// A small drive for tests that need one to fill up: a size-limited tmpfs
// mounted on a temporary folder. Mounting needs root (CI runs as root);
// elsewhere the test is skipped with a message.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

class SmallDrive
{
public:
    explicit SmallDrive(qint64 bytes)
    {
        if (::geteuid() != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tovanel-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            options.constData())
            == 0;
    }
    ~SmallDrive()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDrive(const SmallDrive &) = delete;
    SmallDrive &operator=(const SmallDrive &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path(const QString &relative = {}) const { return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative); }

    // Writes a filler file until nothing more fits.
    void fillUp() const
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) > 0 && filler.flush()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace TestSupport

// Skips the calling test when the drive could not be mounted.
#define REQUIRE_SMALL_DRIVE(drive)                                                                                    \
    do {                                                                                                               \
        if (!(drive).isMounted())                                                                                      \
            QSKIP("needs root to mount a small tmpfs drive (CI runs as root)");                                         \
    } while (false)
