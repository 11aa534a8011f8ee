#include "core/transfer/error_wording.h"
#include "core/io/file_ops.h"
#include "support/transfer_test_support.h"

#include <QSemaphore>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace TransferTest;

namespace {

// Sends this process's standard error into a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Readable wordings for failed file operations, and runs that meet them.
class TestTransferErrors : public QObject
{
    Q_OBJECT

private slots:
    void wording_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("wording");
        QTest::newRow("verification") << "Verification failed: no space" << "Verification failed";
        QTest::newRow("full drive") << "write failed: /dest/a.mp4: No space left on device" << "Drive is full";
        QTest::newRow("disk") << "Disk quota exceeded" << "Drive is full";
        QTest::newRow("space") << "out of SPACE" << "Drive is full";
        QTest::newRow("path text counts") << "open failed: /Volumes/Disk1/a: Permission denied" << "Drive is full";
        QTest::newRow("permission") << "create folder failed: /x: Permission denied" << "Permission denied";
        QTest::newRow("path not found") << "Path not found: x" << "Path not found";
        QTest::newRow("cannot find the path") << "The system cannot find the path specified" << "Path not found";
        QTest::newRow("access is denied") << "Access is denied." << "Access denied";
        QTest::newRow("being used") << "it is being used" << "File is currently in use";
        QTest::newRow("in use") << "resource in use" << "File is currently in use";
        QTest::newRow("used by another") << "used by another program" << "File is currently in use";
        QTest::newRow("locked") << "The process cannot access the file" << "File is locked by another process";
        QTest::newRow("none") << "read failed: /a: Input/output error" << "Transfer error occurred";
    }

    void wording()
    {
        QFETCH(QString, error);
        QFETCH(QString, wording);
        QCOMPARE(ErrorWording::prettyError(error), wording);
        QCOMPARE(ErrorWording::messageFor(error), wording == ErrorWording::fallback ? error : wording);
    }

    void fileErrorTextNamesOperationPathAndCause()
    {
        const FileOps::FileError error("write", "/dest/a.mp4", ENOSPC);
        QCOMPARE(QString(error.what()), QStringLiteral("write failed: /dest/a.mp4: No space left on device"));
    }

    void fullDrive()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/a.mp4"), patternBytes(5000)));
        QVERIFY(QDir().mkpath(home.path("out")));
        QVERIFY(QFile::link("/dev/full", home.path("out/a.mp4")));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        StderrCapture diagnostics;
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out"),
                                                  .duplicateAction = DuplicateAction::overwrite});
        QCOMPARE(job.status, TransferStatus::failed);
        QCOMPARE(job.phase, Phase::failed);
        QCOMPARE(job.errorMessage, QStringLiteral("Drive is full"));
        // The diagnostic keeps the full text, with the job and the file.
        const QString lines = QString::fromLocal8Bit(diagnostics.text());
        QVERIFY2(lines.startsWith(QStringLiteral("TRANSFER ERROR: write failed: %1: No space left on device\n")
                                      .arg(home.path("out/a.mp4"))),
                 qPrintable(lines));
        QVERIFY(lines.contains(job.id));
        QVERIFY(lines.contains(home.path("src/a.mp4")));
    }

    void folderBlockedByFile()
    {
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/clips/a.mp4"), "a"));
        QVERIFY(writeFile(home.path("out/clips"), "a file where a folder should go"));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out"),
                                                  .sortMode = SortMode::mirror});
        QCOMPARE(job.status, TransferStatus::failed);
        // No wording fits, so the error's own text is kept.
        QCOMPARE(job.errorMessage, QStringLiteral("create folder failed: %1: Not a directory").arg(home.path("out/clips")));
    }

    void folderWithoutRights()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/a.mp4"), "a"));
        QVERIFY(QDir().mkpath(home.path("locked")));
        QFile::setPermissions(home.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("locked/out")});
        QFile::setPermissions(home.path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
        QCOMPARE(job.errorMessage, QStringLiteral("Permission denied"));
    }

    void sourceFileVanishesMidRun()
    {
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/a.bin"), patternBytes(2 << 20, 1)));
        QVERIFY(writeFile(home.path("src/b.bin"), patternBytes(2 << 20, 2)));
        // While the first file is copied, the other one disappears.
        QString removed;
        TransferEngine engine(TransferEngine::Options{.persistState = false, .afterChunk = [&](std::int64_t) {
                                                          if (!removed.isEmpty())
                                                              return;
                                                          const bool aInPlace = QFile::exists(home.path("out/a.bin"));
                                                          removed = home.path(aInPlace ? "src/b.bin" : "src/a.bin");
                                                          QFile::remove(removed);
                                                      }});
        const TransferJob job = runToEnd(engine, {.source = home.path("src"), .destination = home.path("out")});
        QCOMPARE(job.status, TransferStatus::failed);
        QCOMPARE(job.phase, Phase::failed);
        QVERIFY2(job.errorMessage.contains("No such file or directory"), qPrintable(job.errorMessage));
        QVERIFY(job.errorMessage.contains(removed));
        QCOMPARE(job.copiedFiles, 1);
    }
};

QTEST_GUILESS_MAIN(TestTransferErrors)
#include "tst_transfer_errors.moc"
