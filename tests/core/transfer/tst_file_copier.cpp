#include "core/io/block_reader.h"
#include "core/io/digest.h"
#include "core/transfer/destination_layout.h"
#include "core/transfer/file_copier.h"
#include "support/small_drive.h"
#include "support/reference_digests.h"
#include "support/test_mounts.h"
#include "support/transfer_test_support.h"

#include <QSemaphore>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace TransferTest;

using TestSupport::oneThreadDigests;

namespace {

constexpr qint64 MiB = 1 << 20;
const std::vector<HashAlgorithm> &allAlgorithms = TestSupport::allHashAlgorithms;

SourceFile sourceAt(const QString &path)
{
    SourceFile file{.relative = QFileInfo(path).fileName().toUtf8(), .path = FsPath::fromText(path)};
    if (const auto stat = FileOps::lstatPath(file.path))
        file.stat = *stat;
    return file;
}

TargetPlan namedCopyTo(const QString &path, int destinationIndex = 0)
{
    const FsPath finalPath = FsPath::fromText(path);
    return {.destinationIndex = destinationIndex,
            .finalPath = finalPath,
            .temporaryPath = DestinationLayout::temporaryNameFor(finalPath)};
}

// Puts the file on its drive and forgets its cached pages, so the copier
// finds it out of the page cache and reads it with direct I/O.
void dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

// The copier's pipeline: the source read once on the calling thread, digests
// and writes on threads of their own; direct reads where the file is not in
// the page cache, and what happens when a copy stops or its source changes.
class TestFileCopier : public QObject
{
    Q_OBJECT

private slots:
    void copiesAndHashesAsOneThreadWould_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("destinations");
        QTest::addColumn<bool>("fromDrive"); // out of the page cache: read directly
        const QList<std::pair<const char *, qint64>> sizes{
            {"empty", 0},
            {"one byte", 1},
            {"a page and a byte", 4097},
            {"one buffered block and a byte", MiB + 1},
            {"odd, a few blocks", 5 * MiB + 3},
            {"more blocks than buffers", 30 * MiB + 4097},
        };
        for (const auto &[name, size] : sizes) {
            for (const bool fromDrive : {false, true}) {
                for (const int destinations : {1, 2}) {
                    QTest::addRow("%s, %d destination(s)%s", name, destinations, fromDrive ? ", from the drive" : "")
                        << size << destinations << fromDrive;
                }
            }
        }
    }

    void copiesAndHashesAsOneThreadWould()
    {
        QFETCH(qint64, size);
        QFETCH(int, destinations);
        QFETCH(bool, fromDrive);
        TempDataFolder home;
        const QByteArray content = patternBytes(size, 7);
        QVERIFY(writeFile(home.path("src/clip.mov"), content));
        if (fromDrive)
            dropFromCache(home.path("src/clip.mov"));
        FileCopier copier([](std::int64_t, const FileCopier::Settle &) { return true; });
        // Twice with the same copier: its threads are kept for the next file.
        for (int round = 0; round < 2; ++round) {
            std::vector<TargetPlan> targets;
            for (int d = 0; d < destinations; ++d) {
                QDir().mkpath(home.path(QStringLiteral("out%1/%2").arg(d).arg(round)));
                targets.push_back(namedCopyTo(home.path(QStringLiteral("out%1/%2/clip.mov").arg(d).arg(round)), d));
            }
            std::optional<CopiedFile> copied = copier.copy(sourceAt(home.path("src/clip.mov")), targets, allAlgorithms);
            QVERIFY(copied);
            QCOMPARE(copied->digests, oneThreadDigests(content, allAlgorithms));
            QCOMPARE(copied->written.size(), std::size_t(destinations));
            for (const WrittenTarget &target : copied->written)
                QCOMPARE(readFile(target.plan.temporaryPath.toDisplay()), content);
        }
    }

    void continuesAnInterruptedCopy_data()
    {
        QTest::addColumn<bool>("withDigest"); // the digest needs the whole source read again
        QTest::addColumn<bool>("fromDrive");
        QTest::newRow("no digest, cached") << false << false;
        QTest::newRow("no digest, from the drive (an unaligned start)") << false << true;
        QTest::newRow("digest, cached") << true << false;
        QTest::newRow("digest, from the drive") << true << true;
    }

    void continuesAnInterruptedCopy()
    {
        QFETCH(bool, withDigest);
        QFETCH(bool, fromDrive);
        TempDataFolder home;
        const QByteArray content = patternBytes(9 * MiB + 5, 3);
        QVERIFY(writeFile(home.path("src/clip.mov"), content));
        if (fromDrive)
            dropFromCache(home.path("src/clip.mov"));
        TargetPlan target = namedCopyTo(home.path("out/clip.mov"));
        const qint64 had = 3 * MiB + 1234;
        QVERIFY(writeFile(target.temporaryPath.toDisplay(), content.left(had)));
        target.resumeFrom = had;
        std::int64_t counted = 0;
        FileCopier copier([&](std::int64_t bytes, const FileCopier::Settle &) {
            counted += bytes;
            return true;
        });
        const std::vector<HashAlgorithm> algorithms = withDigest ? std::vector{HashAlgorithm::xxh128}
                                                                 : std::vector<HashAlgorithm>{};
        std::optional<CopiedFile> copied = copier.copy(sourceAt(home.path("src/clip.mov")), {target}, algorithms);
        QVERIFY(copied);
        QCOMPARE(readFile(target.temporaryPath.toDisplay()), content);
        QCOMPARE(copied->digests, oneThreadDigests(content, algorithms));
        QCOMPARE(counted, content.size() - had); // only what was written counts
    }

    void stopsAtItsChunkPointWithAWholeBeginning_data()
    {
        QTest::addColumn<bool>("pause"); // else a cancel
        QTest::addColumn<bool>("fromDrive");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("cancel, from the drive") << false << true;
        QTest::newRow("pause") << true << false;
        QTest::newRow("pause, from the drive") << true << true;
    }

    // A cancel stops at the next chunk point, once the writers are done with
    // what they were given: the copy left for a later run holds every byte
    // counted, and nothing more was read. A pause settles and holds there
    // with the same copy on the disk, then goes on.
    void stopsAtItsChunkPointWithAWholeBeginning()
    {
        QFETCH(bool, pause);
        QFETCH(bool, fromDrive);
        TempDataFolder home;
        const QByteArray content = patternBytes(20 * MiB + 7, 5);
        QVERIFY(writeFile(home.path("src/clip.mov"), content));
        if (fromDrive)
            dropFromCache(home.path("src/clip.mov"));
        const TargetPlan target = namedCopyTo(home.path("out/clip.mov"));
        const QString partial = target.temporaryPath.toDisplay();
        QDir().mkpath(home.path("out"));
        std::atomic<std::int64_t> counted{0};
        std::atomic<std::int64_t> read{0};
        QSemaphore reached;
        QSemaphore go;
        bool held = false;
        FileCopier copier(
            [&](std::int64_t bytes, const FileCopier::Settle &settle) {
                counted += bytes;
                if (counted < 6 * MiB || std::exchange(held, true))
                    return true;
                if (!pause)
                    return false;
                settle();
                reached.release();
                return go.tryAcquire(1, 30'000);
            },
            {}, [&](std::int64_t bytes) { read += bytes; });
        std::optional<CopiedFile> copied;
        std::thread copying([&] {
            copied = copier.copy(sourceAt(home.path("src/clip.mov")), {target}, {HashAlgorithm::sha256});
        });
        if (pause) {
            QVERIFY(reached.tryAcquire(1, 30'000));
            QCOMPARE(QFileInfo(partial).size(), counted.load()); // settled: written already
            QCOMPARE(read.load(), counted.load());
            QCOMPARE(readFile(partial), content.left(counted));
            go.release();
        }
        copying.join();
        if (pause) {
            QVERIFY(copied);
            QCOMPARE(readFile(partial), content);
            QCOMPARE(copied->digests, oneThreadDigests(content, {HashAlgorithm::sha256}));
            return;
        }
        QVERIFY(!copied);
        QVERIFY(counted >= 6 * MiB && counted < content.size());
        QCOMPARE(read.load(), counted.load());
        QCOMPARE(readFile(partial), content.left(counted));
    }

    void catchesASourceThatChangesWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fromDrive");
        QTest::addColumn<QString>("message"); // its beginning; %1: the source
        for (const bool fromDrive : {false, true}) {
            const char *where = fromDrive ? ", from the drive" : "";
            QTest::addRow("ends early%s", where) << "truncate" << fromDrive << "Source file ended early: %1 (";
            QTest::addRow("rewritten%s", where) << "rewrite" << fromDrive << "Source file changed while it was copied: %1";
            QTest::addRow("grows%s", where) << "grow" << fromDrive << "Source file changed while it was copied: %1";
        }
    }

    void catchesASourceThatChangesWhileRead()
    {
        QFETCH(QString, change);
        QFETCH(bool, fromDrive);
        QFETCH(QString, message);
        TempDataFolder home;
        const QString source = home.path("src/clip.mov");
        QVERIFY(writeFile(source, patternBytes(12 * MiB, 1)));
        if (fromDrive)
            dropFromCache(source);
        QDir().mkpath(home.path("out"));
        std::int64_t counted = 0;
        bool changed = false;
        FileCopier copier([&](std::int64_t bytes, const FileCopier::Settle &) {
            counted += bytes;
            if (counted < 4 * MiB || std::exchange(changed, true))
                return true;
            QFile file(source);
            if (!file.open(QIODevice::ReadWrite))
                return true;
            if (change == "truncate") {
                file.resize(counted);
            } else if (change == "grow") {
                file.seek(file.size());
                file.write("more");
            } else {
                file.seek(8 * MiB);
                file.write("new");
                file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
            }
            return true;
        });
        try {
            copier.copy(sourceAt(source), {namedCopyTo(home.path("out/clip.mov"))}, {HashAlgorithm::xxh128});
            QFAIL("the change went unnoticed");
        } catch (const FileOps::FileError &error) {
            QVERIFY2(error.text().startsWith(message.arg(source)), qPrintable(error.text()));
        }
        QVERIFY(changed);
    }

    // A file system without direct I/O: the source is read through the page
    // cache instead, whole.
    void readsWhereDirectIoIsRefused()
    {
        TestSupport::RamfsFolder ramfs;
        if (!ramfs.isMounted())
            QSKIP(qPrintable(ramfs.error()));
        const QString source = ramfs.path("clip.mov");
        const QByteArray content = patternBytes(9 * MiB + 3, 9);
        QVERIFY(writeFile(source, content));
        {
            const FileOps::FileHandle file = FileOps::openRegularForReading(FsPath::fromText(source));
            const BlockReader reader(file.fd(), FsPath::fromText(source), BlockReader::Mode::direct);
            QVERIFY(!reader.isDirect()); // what this test is about: ramfs refuses O_DIRECT
        }
        TempDataFolder home;
        QDir().mkpath(home.path("out"));
        FileCopier copier([](std::int64_t, const FileCopier::Settle &) { return true; });
        std::optional<CopiedFile> copied =
            copier.copy(sourceAt(source), {namedCopyTo(home.path("out/clip.mov"))}, allAlgorithms);
        QVERIFY(copied);
        QCOMPARE(readFile(copied->written.front().plan.temporaryPath.toDisplay()), content);
        QCOMPARE(copied->digests, oneThreadDigests(content, allAlgorithms));
    }

    // A write that fails on a writer's thread ends the copy with its error,
    // naming the copy, and the reading stops.
    void aFailedWriteEndsTheCopy()
    {
        TestSupport::SmallDrive drive(3 * MiB);
        if (!drive.isMounted())
            QSKIP("needs root to mount a small tmpfs (CI runs as root)");
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/clip.mov"), patternBytes(40 * MiB, 2)));
        std::int64_t read = 0;
        FileCopier copier([](std::int64_t, const FileCopier::Settle &) { return true; }, {},
                          [&](std::int64_t bytes) { read += bytes; });
        const TargetPlan target = namedCopyTo(drive.path("clip.mov"));
        try {
            copier.copy(sourceAt(home.path("src/clip.mov")), {target}, {HashAlgorithm::xxh128});
            QFAIL("the full drive went unnoticed");
        } catch (const FileOps::FileError &error) {
            QCOMPARE(error.code(), ENOSPC);
            QCOMPARE(error.path(), target.temporaryPath);
        }
        QVERIFY2(read < 20 * MiB, qPrintable(QString::number(read))); // it stopped reading soon after
    }
};

QTEST_GUILESS_MAIN(TestFileCopier)
#include "tst_file_copier.moc"
