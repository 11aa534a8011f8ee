#include "core/transfer/transfer_resume.h"
#include "support/transfer_test_support.h"

#include <QDateTime>

using namespace TransferTest;

namespace {

constexpr qint64 MiB = 1 << 20;

enum class Existing { none, complete, realPartial, empty, shorterOther, sameSizeOther };

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// What a run does with files already at the destination: skip, overwrite,
// write beside, or resume a partial copy after its safety check.
class TestTransferDuplicates : public QObject
{
    Q_OBJECT

private slots:
    void actions_data()
    {
        QTest::addColumn<DuplicateAction>("action");
        QTest::addColumn<Existing>("existing");
        QTest::addColumn<bool>("destinationBecomesSource"); // else left as it was
        QTest::addColumn<bool>("copiedBeside");             // "clip (1).bin" holds the source
        using A = DuplicateAction;
        using E = Existing;
        QTest::newRow("skip, nothing there") << A::skip << E::none << true << false;
        QTest::newRow("skip, complete") << A::skip << E::complete << false << false;
        QTest::newRow("skip, partial: resumed") << A::skip << E::realPartial << true << false;
        QTest::newRow("skip, empty: written") << A::skip << E::empty << true << false;
        QTest::newRow("skip, shorter other file: left") << A::skip << E::shorterOther << false << false;
        QTest::newRow("skip, same size other file: left") << A::skip << E::sameSizeOther << false << false;
        QTest::newRow("overwrite, complete") << A::overwrite << E::complete << true << false;
        QTest::newRow("overwrite, partial: rewritten") << A::overwrite << E::realPartial << true << false;
        QTest::newRow("overwrite, empty") << A::overwrite << E::empty << true << false;
        QTest::newRow("overwrite, shorter other") << A::overwrite << E::shorterOther << true << false;
        QTest::newRow("overwrite, same size other") << A::overwrite << E::sameSizeOther << true << false;
        QTest::newRow("rename, complete: beside") << A::rename << E::complete << false << true;
        QTest::newRow("rename, partial: resumed") << A::rename << E::realPartial << true << false;
        QTest::newRow("rename, empty: written") << A::rename << E::empty << true << false;
        QTest::newRow("rename, shorter other: beside") << A::rename << E::shorterOther << false << true;
        QTest::newRow("rename, same size other: beside") << A::rename << E::sameSizeOther << false << true;
    }

    void actions()
    {
        QFETCH(DuplicateAction, action);
        QFETCH(Existing, existing);
        QFETCH(bool, destinationBecomesSource);
        QFETCH(bool, copiedBeside);
        TempDataFolder home;
        const QByteArray source = patternBytes(3 * MiB + 100, 7);
        QVERIFY(writeFile(home.path("src/clip.bin"), source));
        setModified(home.path("src/clip.bin"), QDateTime::currentDateTime().addSecs(-3600));
        QByteArray before;
        switch (existing) {
        case Existing::none: break;
        case Existing::complete: before = source; break;
        case Existing::realPartial: before = source.left(2 * MiB + 3); break;
        case Existing::empty: before = QByteArray(); break;
        case Existing::shorterOther: before = patternBytes(MiB, 99); break;
        case Existing::sameSizeOther: before = patternBytes(source.size(), 99); break;
        }
        const QString destination = home.path("out/clip.bin");
        if (existing != Existing::none)
            QVERIFY(writeFile(destination, before));

        TransferEngine engine(TransferEngine::Options{.persistState = false});
        engine.setDefaultVerifyCopies(true);
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out"),
                                                  .duplicateAction = action});
        QCOMPARE(job.status, TransferStatus::completed);
        QCOMPARE(job.phase, Phase::completedVerified);
        QCOMPARE(job.copiedFiles, 1);
        QVERIFY2(job.copiedBytes <= job.totalBytes, "no byte is counted twice");
        QCOMPARE(job.copiedBytes == job.totalBytes, destinationBecomesSource || copiedBeside
                                                        || existing == Existing::complete
                                                        || existing == Existing::sameSizeOther);
        QCOMPARE(readFile(destination), destinationBecomesSource ? source : before);
        QCOMPARE(QFileInfo::exists(home.path("out/clip (1).bin")), copiedBeside);
        if (copiedBeside)
            QCOMPARE(readFile(home.path("out/clip (1).bin")), source);
        QVERIFY(!QFileInfo::exists(home.path("out/clip (2).bin")));
    }

    void resumeReadsOnlyTheRest()
    {
        TempDataFolder home;
        const QByteArray source = patternBytes(4 * MiB, 3);
        QVERIFY(writeFile(home.path("src/clip.bin"), source));
        setModified(home.path("src/clip.bin"), QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(writeFile(home.path("out/clip.bin"), source.left(2 * MiB)));
        QList<qint64> seen;
        TransferEngine engine(TransferEngine::Options{.persistState = false,
                                                      .afterChunk = [&](std::int64_t bytes) { seen.append(bytes); }});
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out"),
                                                  .duplicateAction = DuplicateAction::skip});
        QCOMPARE(job.status, TransferStatus::completed);
        QCOMPARE(readFile(home.path("out/clip.bin")), source);
        // Priming counted the first half; the copy added only the rest.
        QCOMPARE(seen, QList<qint64>({3 * MiB, 4 * MiB}));
        QCOMPARE(job.copiedBytes, 4 * MiB);
        QCOMPARE(job.copiedFiles, 1);
    }

    void resumeBlockedWhenSourceChangedLater()
    {
        TempDataFolder home;
        const QByteArray source = patternBytes(2 * MiB, 4);
        QVERIFY(writeFile(home.path("src/a.bin"), source));
        QVERIFY(writeFile(home.path("out/a.bin"), source.left(MiB)));
        const QDateTime partialWritten = QDateTime::currentDateTime().addSecs(-100);
        setModified(home.path("out/a.bin"), partialWritten);
        setModified(home.path("src/a.bin"), partialWritten.addSecs(10));
        QVERIFY(writeFile(home.path("src/b.bin"), "later file"));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out"),
                                                  .duplicateAction = DuplicateAction::rename});
        QCOMPARE(job.status, TransferStatus::failed);
        QCOMPARE(job.phase, Phase::failed);
        QCOMPARE(job.errorMessage,
                 QStringLiteral("Resume blocked: source file changed since partial copy (safety check)."));
        QCOMPARE(readFile(home.path("out/a.bin")), source.left(MiB)); // untouched
        // Within three seconds the partial copy is still trusted.
        setModified(home.path("src/a.bin"), partialWritten.addSecs(2));
        QVERIFY(TransferResume::canResumePartial(home.path("out/a.bin"), home.path("src/a.bin")));
        QVERIFY(!TransferResume::canResumePartial(home.path("out/missing"), home.path("src/a.bin")));
    }

    void nextAvailableName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("next");
        QTest::newRow("first") << QStringList{"clip.mp4"} << "clip.mp4" << "clip (1).mp4";
        QTest::newRow("second") << QStringList{"clip.mp4", "clip (1).mp4"} << "clip.mp4" << "clip (2).mp4";
        QTest::newRow("no extension") << QStringList{"README"} << "README" << "README (1)";
    }

    void nextAvailableName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, path);
        QFETCH(QString, next);
        QTemporaryDir dir;
        for (const QString &name : present)
            QVERIFY(writeFile(dir.filePath(name), "x"));
        QCOMPARE(TransferResume::nextAvailableName(dir.filePath(path)), dir.filePath(next));
    }

    void partialCopyNeedsMatchingEdges_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("flipAt"); // -1: no byte changed
        QTest::addColumn<bool>("partial");
        QTest::newRow("small prefix") << qint64(1000) << qint64(-1) << true;
        QTest::newRow("small, changed") << qint64(1000) << qint64(500) << false;
        QTest::newRow("large prefix") << 3 * MiB << qint64(-1) << true;
        QTest::newRow("large, first MiB changed") << 3 * MiB << qint64(10) << false;
        QTest::newRow("large, last MiB changed") << 3 * MiB << 3 * MiB - 1 << false;
        QTest::newRow("large, middle changed (not examined)") << 3 * MiB << qint64(MiB + MiB / 2) << true;
    }

    void partialCopyNeedsMatchingEdges()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, flipAt);
        QFETCH(bool, partial);
        QTemporaryDir dir;
        const QByteArray source = patternBytes(4 * MiB, 5);
        QByteArray prefix = source.left(length);
        if (flipAt >= 0)
            prefix[flipAt] = static_cast<char>(~prefix[flipAt]);
        QVERIFY(writeFile(dir.filePath("src"), source));
        QVERIFY(writeFile(dir.filePath("dst"), prefix));
        QCOMPARE(TransferResume::isPartialCopyOf(dir.filePath("dst"), length, dir.filePath("src")), partial);
    }

    void neverWritesIntoTheSource_data()
    {
        QTest::addColumn<DuplicateAction>("action");
        QTest::newRow("overwrite") << DuplicateAction::overwrite;
        QTest::newRow("skip") << DuplicateAction::skip;
    }

    void neverWritesIntoTheSource()
    {
        QFETCH(DuplicateAction, action);
        TempDataFolder home;
        const QByteArray content = patternBytes(2 * MiB + 1, 8);
        QVERIFY(writeFile(home.path("card/a.bin"), content));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const TransferJob job = runToEnd(engine, {.source = home.path("card"), .destination = home.path("card"),
                                                  .duplicateAction = action});
        QCOMPARE(job.status, TransferStatus::completed);
        QCOMPARE(job.copiedFiles, 1);
        QCOMPARE(readFile(home.path("card/a.bin")), content);
    }

    void primingCountsWhatIsThere()
    {
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/a.bin"), patternBytes(1000, 1)));
        QVERIFY(writeFile(home.path("src/b.bin"), patternBytes(3000, 2)));
        QVERIFY(writeFile(home.path("out/a.bin"), patternBytes(1000, 1)));
        QSemaphore reached;
        QSemaphore go;
        TransferEngine engine(TransferEngine::Options{.persistState = false, .afterChunk = [&](std::int64_t) {
                                                          reached.release();
                                                          go.acquire();
                                                      }});
        const QString id = engine.addJob({.source = home.path("src"), .destination = home.path("out"),
                                          .duplicateAction = DuplicateAction::skip, .startNow = true});
        // While b.bin is being copied, a.bin already counts.
        QVERIFY(reached.tryAcquire(1, 10'000));
        QTRY_COMPARE(jobById(engine, id).copiedFiles, 1);
        go.release();
        QTRY_COMPARE(statusOf(engine, id), TransferStatus::completed);
        const TransferJob job = jobById(engine, id);
        QCOMPARE(job.copiedFiles, 2);
        QCOMPARE(job.copiedBytes, 4000);
        QCOMPARE(job.totalBytes, 4000);
    }
};

QTEST_GUILESS_MAIN(TestTransferDuplicates)
#include "tst_transfer_duplicates.moc"
