#include "core/io/file_ops.h"
#include "support/temp_data_folder.h"
#include "support/test_mounts.h"
#include "support/transfer_test_support.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

using namespace TransferTest;

namespace {

constexpr qint64 MiB = 1 << 20;
constexpr long tmpfsMagic = 0x01021994;
// cachestat(2) is the same number on every architecture that has it.
constexpr long cachestatCall = 451;

struct CachestatRange
{
    quint64 offset;
    quint64 length; // 0: to the end of the file
};

struct Cachestat
{
    quint64 cached;
    quint64 dirty;
    quint64 writeback;
    quint64 evicted;
    quint64 recentlyEvicted;
};

// The file's pages the system still has to write to the medium (dirty, or
// being written), or -1 with errno set when the kernel cannot say.
qint64 pagesNotOnTheMedium(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    CachestatRange range{0, 0};
    Cachestat stat{};
    const long result = ::syscall(cachestatCall, fd, &range, &stat, 0);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return result == 0 ? static_cast<qint64>(stat.dirty + stat.writeback) : -1;
}

} // namespace

// A copy counts as done only once its bytes are on the destination medium:
// when its record is made, and so when the job says "Completed", the system
// holds nothing of it that is still to be written.
class TestTransferDurability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTemporaryDir probe;
        QVERIFY(writeFile(probe.filePath("probe"), "x"));
        struct statfs fs {};
        if (::statfs(QFile::encodeName(probe.path()).constData(), &fs) == 0 && fs.f_type == tmpfsMagic)
            QSKIP("the temporary folder is in memory (tmpfs): there is no medium to flush to");
        if (pagesNotOnTheMedium(probe.filePath("probe")) < 0 && errno == ENOSYS)
            QSKIP("this kernel cannot tell which cached pages are dirty (no cachestat)");
        // Just written and not flushed: the probe shows the check can see it.
        QVERIFY(pagesNotOnTheMedium(probe.filePath("probe")) > 0);
    }

    void everyRecordedCopyIsOnTheMedium_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("backup");
        // Empty: the destination is one file system. Otherwise its CLIP
        // folder is on a second drive: mounted there, a link to a folder on
        // it, or a bind mount of a folder on it.
        QTest::addColumn<QString>("secondDrive");
        QTest::newRow("copy") << false << false << QString();
        QTest::newRow("verified copy") << true << false << QString();
        QTest::newRow("copy to two destinations") << false << true << QString();
        QTest::newRow("a drive mounted inside the destination") << false << false << "mount";
        QTest::newRow("a link inside the destination to another drive") << true << false << "link";
        QTest::newRow("a bind mount inside the destination") << false << true << "bind";
    }

    void everyRecordedCopyIsOnTheMedium()
    {
        QFETCH(bool, verify);
        QFETCH(bool, backup);
        QFETCH(QString, secondDrive);
        TestSupport::TempDataFolder home;
        std::optional<TestSupport::LoopMount> drive;
        std::optional<TestSupport::BindMount> bound;
        if (!secondDrive.isEmpty()) {
            drive.emplace(home.path(secondDrive == "mount" ? "out/CLIP" : "second"), "ext4");
            REQUIRE_MOUNTED(*drive);
            QVERIFY(QDir().mkpath(home.path("second/clips")));
            if (secondDrive == "link") {
                QVERIFY(QDir().mkpath(home.path("out")));
                QVERIFY(QFile::link(home.path("second/clips"), home.path("out/CLIP")));
            } else if (secondDrive == "bind") {
                bound.emplace(home.path("second/clips"), home.path("out/CLIP"));
                REQUIRE_MOUNTED(*bound);
            }
            QVERIFY(QFileInfo(home.path("out/CLIP")).isDir());
            QCOMPARE_NE(FileOps::statPath(FsPath::fromText(home.path("out/CLIP")))->device,
                        FileOps::statPath(FsPath::fromText(home.path("out")))->device);
        }
        // Small files go in batches; the large one spans several chunks.
        for (int i = 0; i < 40; ++i)
            QVERIFY(writeFile(home.path(QStringLiteral("card/DCIM/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))),
                              patternBytes(24 * 1024 + i, i)));
        QVERIFY(writeFile(home.path("card/CLIP/C0001.MP4"), patternBytes(9 * MiB + 5, 77)));

        std::mutex mutex;
        QStringList checked;
        QStringList notOnTheMedium;
        TransferEngine engine(TransferEngine::Options{
            .persistState = false,
            .hooks = {.afterFileRecorded = [&](const QList<FileRecord> &records) {
                for (const FileRecord &record : records) {
                    const QString path = record.destinationPath.toDisplay();
                    const qint64 pending = pagesNotOnTheMedium(path);
                    std::lock_guard lock(mutex);
                    checked.append(path);
                    if (pending != 0)
                        notOnTheMedium.append(QStringLiteral("%1 (%2)").arg(path).arg(pending));
                }
            }}});
        engine.setDefaultVerifyCopies(verify);
        AddJobRequest request{.source = home.path("card"), .destination = home.path("out"),
                              .sortMode = secondDrive.isEmpty() ? SortMode::none : SortMode::mirror};
        if (backup)
            request.backupDestinations = {home.path("backup")};
        const TransferJob job = runToEnd(engine, request);
        QCOMPARE(job.status, TransferStatus::completed);
        std::lock_guard lock(mutex);
        QCOMPARE(checked.size(), 41 * (backup ? 2 : 1));
        QVERIFY2(notOnTheMedium.isEmpty(), qPrintable(notOnTheMedium.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTransferDurability)
#include "tst_transfer_durability.moc"
