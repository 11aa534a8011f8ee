#include "core/transfer/side_copier.h"
#include "core/transfer/destination_layout.h"
#include "support/transfer_test_support.h"

#include <QSemaphore>

#include <atomic>
#include <cerrno>
#include <mutex>

using namespace TransferTest;

namespace {

SourceFile sourceAt(const QString &path)
{
    SourceFile file{.relative = QFileInfo(path).fileName().toUtf8(), .path = FsPath::fromText(path)};
    if (const auto stat = FileOps::lstatPath(file.path))
        file.stat = *stat;
    return file;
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
    void takesOnlyNewSmallCopies_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // per destination: 0 nothing written, 1 unnamed, 2 named
        QTest::addColumn<bool>("taken");
        QTest::newRow("one unnamed copy") << QList<int>{1} << true;
        QTest::newRow("unnamed, and already there on a backup") << QList<int>{1, 0} << true;
        QTest::newRow("a named copy (continued or replacing)") << QList<int>{2} << false;
        QTest::newRow("unnamed and named") << QList<int>{1, 2} << false;
        QTest::newRow("nothing to write") << QList<int>{0, 0} << false;
    }

    void takesOnlyNewSmallCopies()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(bool, taken);
        std::vector<TargetPlan> targets;
        for (int kind : kinds) {
            TargetPlan target{.finalPath = FsPath("/d/a.txt")};
            if (kind > 0)
                target.temporaryPath = FsPath("/d/.a.txt.tovanel-partial");
            target.unnamed = kind == 1;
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
            [&](std::int64_t) {
                if (holding) {
                    entered.release();
                    gate.acquire();
                }
                return true;
            },
            [&](CopiedFile file) {
                for (WrittenTarget &target : file.written) {
                    FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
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
        SideCopier side([&](std::int64_t) { return cause != "cancel"; },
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
        QCOMPARE(filesBelow(home.path("out")), QStringList());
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
        SideCopier side([](std::int64_t) { return true; },
                        [](CopiedFile file) {
                            for (WrittenTarget &target : file.written)
                                FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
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
