#include "core/transfer/side_copier.h"
#include "core/io/file_hash.h"
#include "core/transfer/destination_layout.h"
#include "support/transfer_test_support.h"

#include <QSemaphore>

#include <atomic>
#include <cerrno>
#include <mutex>

using namespace TransferTest;

namespace {

constexpr qint64 MiB = 1 << 20;

SourceFile sourceAt(const QString &path)
{
    SourceFile file{.relative = QFileInfo(path).fileName().toUtf8(), .path = FsPath::fromText(path)};
    if (const auto stat = FileOps::lstatPath(file.path))
        file.stat = *stat;
    return file;
}

// Names a finished copy as the finisher does: linked where it was written
// unnamed, renamed from its hidden name where the file system (or a build
// with TOVANEL_PORTABLE_IO) has no unnamed files.
void nameCopy(const WrittenTarget &target)
{
    if (target.plan.unnamed)
        FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
    else
        FileOps::renameNoReplace(target.plan.temporaryPath, target.plan.finalPath);
}

std::vector<TargetPlan> unnamedCopyTo(const QString &path)
{
    const FsPath finalPath = FsPath::fromText(path);
    return {TargetPlan{.finalPath = finalPath,
                       .temporaryPath = DestinationLayout::temporaryNameFor(finalPath),
                       .unnamed = true}};
}

} // namespace

// The second copying thread for small files: what it is offered, and how it
// stops.
class TestSideCopier : public QObject
{
    Q_OBJECT

private slots:
    void takesOnlyNewCopies_data()
    {
        // per destination: 0 nothing written, 1 unnamed, 2 named and new,
        // 3 named and continued, 4 named and replacing a file
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<bool>("taken");
        QTest::newRow("one unnamed copy") << QList<int>{1} << true;
        QTest::newRow("unnamed, and already there on a backup") << QList<int>{1, 0} << true;
        QTest::newRow("a new named copy (a large file)") << QList<int>{2} << true;
        QTest::newRow("new named copies on two destinations") << QList<int>{2, 2} << true;
        QTest::newRow("a continued copy") << QList<int>{3} << false;
        QTest::newRow("a copy replacing a file") << QList<int>{4} << false;
        QTest::newRow("new, and continued on a backup") << QList<int>{2, 3} << false;
        QTest::newRow("unnamed, and replacing on a backup") << QList<int>{1, 4} << false;
        QTest::newRow("nothing to write") << QList<int>{0, 0} << false;
    }

    void takesOnlyNewCopies()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(bool, taken);
        std::vector<TargetPlan> targets;
        for (int kind : kinds) {
            TargetPlan target{.finalPath = FsPath("/d/a.txt")};
            if (kind > 0)
                target.temporaryPath = FsPath("/d/.a.txt.tovanel-partial");
            target.unnamed = kind == 1;
            target.resumeFrom = kind == 3 ? 4096 : 0;
            target.replacesExisting = kind == 4;
            targets.push_back(target);
        }
        QCOMPARE(SideCopier::takes(targets), taken);
    }

    void copiesWhatItTakesAndRefusesWhenFull()
    {
        TempDataFolder home;
        QDir().mkpath(home.path("out"));
        constexpr int count = 12;
        for (int i = 0; i < count; ++i)
            QVERIFY(writeFile(home.path(QStringLiteral("src/f%1.txt").arg(i)), patternBytes(5000 + i, i + 1)));

        QSemaphore entered;
        QSemaphore gate;
        std::atomic<bool> holding{true};
        std::mutex handedMutex;
        QStringList handedOn;
        SideCopier side(
            [&](std::int64_t, const FileCopier::Settle &) {
                if (holding) {
                    entered.release();
                    gate.acquire();
                }
                return true;
            },
            [&](CopiedFile file) {
                for (WrittenTarget &target : file.written) {
                    nameCopy(target);
                    std::lock_guard lock(handedMutex);
                    handedOn.append(target.plan.finalPath.toDisplay());
                }
                return true;
            },
            [](const SourceFile &, const std::exception &) { return false; });
        const auto offer = [&](int i) {
            return side.offer(sourceAt(home.path(QStringLiteral("src/f%1.txt").arg(i))),
                              unnamedCopyTo(home.path(QStringLiteral("out/f%1.txt").arg(i))), {});
        };
        // The first file is taken by the thread, which is held at its first
        // chunk; the queue then holds eight more and refuses the tenth.
        QVERIFY(offer(0));
        QVERIFY(entered.tryAcquire(1, 10'000));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(offer(i));
        QVERIFY(!offer(9));

        holding = false;
        gate.release(100);
        side.drain();
        for (int i = 9; i < count; ++i)
            QVERIFY(offer(i));
        side.drain();
        QVERIFY(!side.stopped());
        QCOMPARE(handedOn.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(readFile(home.path(QStringLiteral("out/f%1.txt").arg(i))),
                     readFile(home.path(QStringLiteral("src/f%1.txt").arg(i))));
        }
    }

    // A large file is taken only while the thread has nothing else to do,
    // so each thread copies one large file at a time; small ones still queue.
    void takesALargeFileOnlyWhenIdle()
    {
        TempDataFolder home;
        QDir().mkpath(home.path("out"));
        QVERIFY(writeFile(home.path("src/big1.mov"), patternBytes(3 * MiB + 5, 3)));
        QVERIFY(writeFile(home.path("src/big2.mov"), patternBytes(5 * MiB + 1, 4)));
        QVERIFY(writeFile(home.path("src/small.txt"), patternBytes(5000, 5)));
        QSemaphore entered;
        QSemaphore gate;
        std::atomic<bool> holding{true};
        std::mutex handedMutex;
        QHash<QString, QByteArray> digests; // of each file handed on
        SideCopier side(
            [&](std::int64_t, const FileCopier::Settle &) {
                if (holding) {
                    entered.release();
                    gate.acquire();
                }
                return true;
            },
            [&](CopiedFile file) {
                for (WrittenTarget &target : file.written) {
                    if (target.plan.unnamed)
                        FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
                    else
                        FileOps::renameNoReplace(target.plan.temporaryPath, target.plan.finalPath);
                }
                std::lock_guard lock(handedMutex);
                digests.insert(file.source.path.toDisplay(), digestIn(file.digests, HashAlgorithm::xxh128));
                return true;
            },
            [](const SourceFile &, const std::exception &) { return false; });
        const auto namedCopyTo = [](const QString &path) {
            const FsPath finalPath = FsPath::fromText(path);
            return std::vector{TargetPlan{.finalPath = finalPath,
                                          .temporaryPath = DestinationLayout::temporaryNameFor(finalPath)}};
        };
        const std::vector<HashAlgorithm> xxh128{HashAlgorithm::xxh128};
        QVERIFY(SideCopier::takes(namedCopyTo(home.path("out/big1.mov"))));
        QVERIFY(side.offer(sourceAt(home.path("src/big1.mov")), namedCopyTo(home.path("out/big1.mov")), xxh128));
        QVERIFY(entered.tryAcquire(1, 10'000));
        QVERIFY(!side.offer(sourceAt(home.path("src/big2.mov")), namedCopyTo(home.path("out/big2.mov")), xxh128));
        QVERIFY(side.offer(sourceAt(home.path("src/small.txt")), unnamedCopyTo(home.path("out/small.txt")), xxh128));
        holding = false;
        gate.release(1000);
        side.drain();
        QVERIFY(side.offer(sourceAt(home.path("src/big2.mov")), namedCopyTo(home.path("out/big2.mov")), xxh128));
        side.drain();
        QVERIFY(!side.stopped());
        for (const QString name : {"big1.mov", "big2.mov", "small.txt"}) {
            const QString source = home.path("src/" + name);
            QCOMPARE(readFile(home.path("out/" + name)), readFile(source));
            const auto expected = FileHash::hashFile(FsPath::fromText(source), {.algorithms = xxh128});
            QVERIFY(expected);
            QCOMPARE(digests.value(source), digestIn(*expected, HashAlgorithm::xxh128));
        }
    }

    void stops_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("withError");
        QTest::newRow("source gone") << "gone" << true;
        QTest::newRow("chunk point says stop") << "cancel" << false;
        QTest::newRow("finishing stopped") << "finishing" << false;
    }

    // The first stop is kept with the file it happened to; nothing more is taken.
    void stops()
    {
        QFETCH(QString, cause);
        QFETCH(bool, withError);
        TempDataFolder home;
        QDir().mkpath(home.path("out"));
        QVERIFY(writeFile(home.path("src/a.txt"), patternBytes(4000)));
        QVERIFY(writeFile(home.path("src/b.txt"), patternBytes(4000, 2)));
        const SourceFile a = sourceAt(home.path("src/a.txt"));
        if (cause == "gone")
            QVERIFY(QFile::remove(home.path("src/a.txt")));

        std::atomic<int> handedOn{0};
        SideCopier side([&](std::int64_t, const FileCopier::Settle &) { return cause != "cancel"; },
                        [&](CopiedFile) {
                            ++handedOn;
                            return cause != "finishing";
                        },
                        [](const SourceFile &, const std::exception &) { return false; });
        QVERIFY(side.offer(a, unnamedCopyTo(home.path("out/a.txt")), {}));
        side.drain();
        const auto stop = side.stopped();
        QVERIFY(stop);
        QCOMPARE(stop->file.path, a.path);
        QCOMPARE(bool(stop->error), withError);
        if (withError) {
            try {
                std::rethrow_exception(stop->error);
            } catch (const FileOps::FileError &error) {
                QCOMPARE(error.code(), ENOENT);
            } catch (...) {
                QFAIL("not a file error");
            }
        }
        QCOMPARE(handedOn.load(), cause == "finishing" ? 1 : 0);
        QVERIFY(!side.offer(sourceAt(home.path("src/b.txt")), unnamedCopyTo(home.path("out/b.txt")), {}));
        side.drain();
        // Never under its name. Without unnamed files (TOVANEL_PORTABLE_IO)
        // a copy begun keeps its hidden name, for the next run to write over.
        const QStringList expected = FileOps::usesLinuxCalls() || cause == "gone"
                                         ? QStringList()
                                         : QStringList{QStringLiteral(".a.txt.tovanel-partial")};
        QCOMPARE(filesBelow(home.path("out")), expected);
    }

    // A failure the run says costs only its file: the copier names it and
    // goes on with the next file.
    void goesOnAfterAFileThatCostsOnlyItself()
    {
        TempDataFolder home;
        QDir().mkpath(home.path("out"));
        QVERIFY(writeFile(home.path("src/a.txt"), patternBytes(4000)));
        QVERIFY(writeFile(home.path("src/b.txt"), patternBytes(4000, 2)));
        const SourceFile a = sourceAt(home.path("src/a.txt"));
        QVERIFY(QFile::remove(home.path("src/a.txt")));
        std::mutex failedMutex;
        QStringList failed;
        SideCopier side([](std::int64_t, const FileCopier::Settle &) { return true; },
                        [](CopiedFile file) {
                            for (WrittenTarget &target : file.written)
                                nameCopy(target);
                            return true;
                        },
                        [&](const SourceFile &file, const std::exception &) {
                            std::lock_guard lock(failedMutex);
                            failed.append(file.path.toDisplay());
                            return true;
                        });
        QVERIFY(side.offer(a, unnamedCopyTo(home.path("out/a.txt")), {}));
        side.drain();
        QVERIFY(!side.stopped());
        QVERIFY(side.offer(sourceAt(home.path("src/b.txt")), unnamedCopyTo(home.path("out/b.txt")), {}));
        side.drain();
        QVERIFY(!side.stopped());
        QCOMPARE(failed, QStringList{home.path("src/a.txt")});
        QCOMPARE(filesBelow(home.path("out")), QStringList{"b.txt"});
    }
};

QTEST_GUILESS_MAIN(TestSideCopier)
#include "tst_side_copier.moc"
