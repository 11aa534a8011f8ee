#include "core/io/file_hash.h"
#include "core/transfer/transfer_verify.h"
#include "support/transfer_test_support.h"

using namespace TransferTest;

namespace {

constexpr qint64 MiB = 1 << 20;

} // namespace

// Checking copies by size and SHA-256, alone and inside runs.
class TestTransferVerify : public QObject
{
    Q_OBJECT

private slots:
    void digest()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("abc"), "abc"));
        QVERIFY(writeFile(dir.filePath("empty"), ""));
        QCOMPARE(FileHash::sha256Hex(dir.filePath("abc")),
                 std::optional<QString>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(FileHash::sha256Hex(dir.filePath("empty")),
                 std::optional<QString>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        std::atomic<bool> abort{true};
        QCOMPARE(FileHash::sha256Hex(dir.filePath("abc"), &abort), std::nullopt);
    }

    void filePairs_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<bool>("copyExists");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("message");
        const QByteArray data = patternBytes(2 * MiB + 9, 3);
        QByteArray flipped = data;
        flipped[MiB + 1] = static_cast<char>(~flipped[MiB + 1]);
        QTest::newRow("equal") << data << data << true << true << QString();
        QTest::newRow("one byte shorter") << data << data.left(data.size() - 1) << true << false
                                          << TransferVerify::sizesDiffer;
        QTest::newRow("one byte differs") << data << flipped << true << false << TransferVerify::contentDiffers;
        QTest::newRow("copy missing") << data << QByteArray() << false << false << TransferVerify::unreadable;
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true << true << QString();
    }

    void filePairs()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, copy);
        QFETCH(bool, copyExists);
        QFETCH(bool, passed);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("source"), source));
        if (copyExists)
            QVERIFY(writeFile(dir.filePath("copy"), copy));
        int checks = 0;
        const auto result = TransferVerify::verifyFilePair(dir.filePath("copy"), dir.filePath("source"), [&] {
            ++checks;
            return true;
        });
        QCOMPARE(result.passed, passed);
        QCOMPARE(result.message, message);
        QVERIFY(checks >= 1);
    }

    void cancelCutsTheCheckShort()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a"), "same"));
        QVERIFY(writeFile(dir.filePath("b"), "same"));
        for (int cancelAt = 1; cancelAt <= 2; ++cancelAt) {
            int checks = 0;
            const auto result = TransferVerify::verifyFilePair(dir.filePath("b"), dir.filePath("a"),
                                                               [&] { return ++checks < cancelAt; });
            QVERIFY(!result.passed);
            QVERIFY(result.message.isEmpty()); // a cancel, not a mismatch
            QCOMPARE(checks, cancelAt);
        }
    }

    void runFailsWhenSourceChangesAfterCopy_data()
    {
        QTest::addColumn<bool>("grow");
        QTest::addColumn<QString>("message");
        QTest::newRow("content") << false << TransferVerify::contentDiffers;
        QTest::newRow("size") << true << TransferVerify::sizesDiffer;
    }

    void runFailsWhenSourceChangesAfterCopy()
    {
        QFETCH(bool, grow);
        QFETCH(QString, message);
        TempDataFolder home;
        const QByteArray content = patternBytes(MiB + 10, 6);
        QVERIFY(writeFile(home.path("src/a.bin"), content));
        // Changes the source once its copy is written, before verification.
        const auto tamper = [&] {
            QFile file(home.path("src/a.bin"));
            if (!file.open(QIODevice::ReadWrite))
                return;
            if (grow) {
                file.seek(file.size());
                file.write("+");
            } else {
                file.seek(5);
                file.write("X");
            }
        };
        bool tampered = false;
        TransferEngine engine(TransferEngine::Options{.persistState = false, .beforeVerify = [&] {
                                                          if (!std::exchange(tampered, true))
                                                              tamper();
                                                      }});
        engine.setDefaultVerifyCopies(true);
        const QString id = engine.addJob({.source = home.path("src"), .destination = home.path("out"),
                                          .sortMode = SortMode::mirror, .startNow = true});
        QTRY_VERIFY(jobById(engine, id).isHistory());
        const TransferJob job = jobById(engine, id);
        QCOMPARE(job.status, TransferStatus::failed);
        QCOMPARE(job.phase, Phase::failed);
        QCOMPARE(job.errorMessage, message);
        QCOMPARE(job.verifiedFiles, 0);
        QCOMPARE(readFile(home.path("out/a.bin")), content); // the copy stays as written
    }

    void verifiedRunAndHoldsDuringVerification_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("pause then resume") << false;
        QTest::newRow("cancel") << true;
    }

    void verifiedRunAndHoldsDuringVerification()
    {
        QFETCH(bool, cancel);
        TempDataFolder home;
        const QByteArray content = patternBytes(3 * MiB, 9);
        QVERIFY(writeFile(home.path("src/a.bin"), content));
        QSemaphore reached;
        QSemaphore go;
        TransferEngine engine(TransferEngine::Options{.persistState = false, .beforeVerify = [&] {
                                                          reached.release();
                                                          go.acquire();
                                                      }});
        engine.setDefaultVerifyCopies(true);
        const QString id = engine.addJob({.source = home.path("src"), .destination = home.path("out"), .startNow = true});
        QVERIFY(reached.tryAcquire(1, 10'000));
        QCOMPARE(jobById(engine, id).phase, Phase::verifying);
        if (cancel)
            engine.cancelJob(id);
        else
            engine.pauseJob(id);
        go.release();
        if (cancel) {
            QTRY_COMPARE(statusOf(engine, id), TransferStatus::cancelled);
            QCOMPARE(jobById(engine, id).errorMessage, QStringLiteral("Cancelled"));
            QCOMPARE(jobById(engine, id).verifiedFiles, 0);
            QCOMPARE(readFile(home.path("out/a.bin")), content); // the copy stays
            return;
        }
        QTRY_COMPARE(jobById(engine, id).phase, Phase::paused);
        QCOMPARE(statusOf(engine, id), TransferStatus::paused);
        QCOMPARE(jobById(engine, id).verifiedFiles, 0);
        engine.resumeJob(id);
        QTRY_COMPARE(statusOf(engine, id), TransferStatus::completed);
        const TransferJob job = jobById(engine, id);
        QCOMPARE(job.phase, Phase::completedVerified);
        QCOMPARE(job.verifiedFiles, 1);
        QCOMPARE(job.copiedFiles, 1);
    }
};

QTEST_GUILESS_MAIN(TestTransferVerify)
#include "tst_transfer_verify.moc"
