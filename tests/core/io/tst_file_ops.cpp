#include "core/io/file_ops.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Takes one capability out of this thread's effective set while it lives.
class CapabilityDropped
{
public:
    explicit CapabilityDropped(int capability)
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        m_dropped = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~CapabilityDropped()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool dropped() const { return m_dropped; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};

} // namespace

// File operations whose failures callers tell apart.
class TestFileOps : public QObject
{
    Q_OBJECT

private slots:
    void linkUnnamed_data()
    {
        QTest::addColumn<bool>("privileged"); // may link a descriptor itself
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error"); // 0: linked
        QTest::newRow("linked") << true << "out/a.bin" << 0;
        QTest::newRow("name taken") << true << "out/taken.bin" << EEXIST;
        QTest::newRow("folder missing") << true << "gone/a.bin" << ENOENT;
        QTest::newRow("linked through /proc") << false << "out/b.bin" << 0;
        QTest::newRow("folder missing, through /proc") << false << "gone/b.bin" << ENOENT;
    }

    // An unnamed copy gets its name with or without the privilege to link a
    // descriptor; a missing folder is never taken for a missing privilege.
    void linkUnnamed()
    {
        QFETCH(bool, privileged);
        QFETCH(QString, target);
        QFETCH(int, error);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("out"));
        QVERIFY(TestFiles::writeFile(dir.filePath("out/taken.bin"), "old"));
        const int fd = ::open(QFile::encodeName(dir.filePath("out")).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0)
            QSKIP("this file system has no unnamed files");
        FileOps::FileHandle file(fd);
        QCOMPARE(::write(fd, "new", 3), ssize_t(3));
        std::optional<CapabilityDropped> unprivileged;
        if (!privileged) {
            unprivileged.emplace(CAP_DAC_READ_SEARCH);
            if (::geteuid() == 0 && !unprivileged->dropped())
                QSKIP("could not drop CAP_DAC_READ_SEARCH");
        }
        const FsPath to = FsPath::fromText(dir.filePath(target));
        int caught = 0;
        try {
            FileOps::linkUnnamed(fd, to);
        } catch (const FileOps::FileError &failure) {
            caught = failure.code();
        }
        QCOMPARE(caught, error);
        if (error == 0)
            QCOMPARE(TestFiles::readFile(dir.filePath(target)), QByteArray("new"));
        else if (error == EEXIST)
            QCOMPARE(TestFiles::readFile(dir.filePath(target)), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_file_ops.moc"
