// Ctrl-C on tovanel-cli cancels the job like the app's Cancel button: exit
// code 130, the partly written file stays, and the same command run again
// resumes it instead of starting over.

#include "support/cli_test_support.h"
#include "support/temp_data_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A sparse file with distinct first and last bytes: large, yet quick to make.
bool makeClip(const QString &path, qint64 size)
{
    QFile clip(path);
    return clip.open(QIODevice::WriteOnly) && clip.write(QByteArray(1024 * 1024, 'h')) > 0
        && clip.resize(size - 4096) && clip.seek(size - 4096) && clip.write(QByteArray(4096, 't')) == 4096;
}

} // namespace

class TestCliInterrupt : public QObject
{
    Q_OBJECT

private slots:
    void ctrlCCancelsAndTheSameCommandResumes()
    {
        TestSupport::TempDataFolder home;
        QVERIFY(home.isValid());
        const QString source = home.path(QStringLiteral("card"));
        const QString destination = home.path(QStringLiteral("backup"));
        const QString clip = source + QStringLiteral("/clip.mov");
        const QString copy = destination + QStringLiteral("/clip.mov");
        const QString partCopy = destination + QStringLiteral("/.clip.mov.tovanel-partial"); // until it is whole
        QVERIFY(QDir().mkpath(source));
        const QStringList command{"copy", source, destination, "--duplicates", "skip", "--json"};

        // Interrupt once the first progress report shows the clip half done. A
        // fast machine may finish the clip first: then try a larger one.
        qint64 clipSize = 0;
        qint64 partial = 0;
        for (const qint64 size : {256LL << 20, 1LL << 30, 3LL << 30}) {
            QDir(destination).removeRecursively();
            QVERIFY(makeClip(clip, size));
            QProcess first;
            QByteArray out;
            connect(&first, &QProcess::readyReadStandardOutput, this, [&] { out += first.readAllStandardOutput(); });
            startCli(first, home.path(), command);
            QVERIFY(first.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(lastJsonLine(out).value("copiedBytes").toInteger() > 0
                                         || first.state() == QProcess::NotRunning,
                                     60000);
            if (first.state() == QProcess::Running)
                QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGINT), 0);
            // waitForFinished() answers false for a process that has already ended.
            QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(60000));
            out += first.readAllStandardOutput();
            clipSize = size;
            partial = QFileInfo(partCopy).size();
            // Done before the interrupt arrived, or every byte written and the
            // interrupt met the flush: nothing half-way to resume.
            if (first.exitCode() == 0 || QFileInfo::exists(copy) || partial >= size)
                continue;

            QCOMPARE(first.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.exitCode(), 130);
            QVERIFY(first.readAllStandardError().contains("Cancelled"));
            const QJsonObject cancelled = lastJsonLine(out);
            QCOMPARE(cancelled.value("status").toString(), QStringLiteral("cancelled"));
            QCOMPARE(cancelled.value("errorMessage").toString(), QStringLiteral("Cancelled"));
            break;
        }
        QVERIFY2(partial > 0 && partial < clipSize, "the copy never stopped half-way");

        const CliResult second = runCli(home.path(), command);
        QCOMPARE(second.exitCode, 0);
        const QJsonObject completed = lastJsonLine(second.out);
        QCOMPARE(completed.value("status").toString(), QStringLiteral("completed"));
        // The kept bytes count once: they were appended to, not written again.
        QCOMPARE(completed.value("copiedBytes").toInteger(), clipSize);
        QCOMPARE(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip.mov")});
        QCOMPARE(sha256Of(copy), sha256Of(clip));
    }
};

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cli_interrupt.moc"
