#include "core/transfer/job_records_file.h"
#include "core/transfer/transfer_state_file.h"
#include "support/transfer_test_support.h"

#include <QProcess>
#include <QSignalSpy>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace TransferTest;

namespace {

constexpr qint64 MiB = 1 << 20;

// A card of clips and side files; what each file holds, by its path.
QHash<QString, QByteArray> makeCard(const QString &root)
{
    const QList<QPair<QString, qint64>> files{{"DCIM/100CANON/IMG_0001.JPG", 3 * MiB + 5},
                                             {"PRIVATE/M4ROOT/CLIP/C0001.MP4", 9 * MiB},
                                             {"PRIVATE/M4ROOT/CLIP/C0002.MP4", 5 * MiB + 17},
                                             {"PRIVATE/M4ROOT/CLIP/C0001M01.XML", 2000},
                                             {"MISC/empty.dat", 0}};
    QHash<QString, QByteArray> contents;
    int seed = 1;
    for (const auto &[path, size] : files) {
        contents.insert(path, patternBytes(size, seed++));
        writeFile(root + "/" + path, contents.value(path));
    }
    return contents;
}

// What the run records of each file, in order, and what it had recorded
// when it gave the card back.
struct Recorded
{
    std::mutex mutex;
    QList<FileRecord> records;
    std::optional<QList<FileRecord>> atRelease;
};

AddJobRequest cascading(const TempDataFolder &home, bool verify)
{
    return {.source = home.path("card"),
            .destination = home.path("RAID"),
            .sortMode = SortMode::mirror,
            .startNow = true,
            .backupDestinations = {home.path("SHUTTLE")},
            .verifyCopies = verify,
            .cascade = true};
}

void compareTree(const QString &folder, const QHash<QString, QByteArray> &card)
{
    QStringList copies;
    for (const QString &path : filesBelow(folder)) {
        if (!path.startsWith("ascmhl/") && !path.startsWith("tovanel"))
            copies.append(path);
    }
    QStringList expected = card.keys();
    expected.sort();
    copies.sort();
    QCOMPARE(copies, expected);
    for (auto it = card.cbegin(); it != card.cend(); ++it)
        QCOMPARE(readFile(folder + "/" + it.key()), it.value());
}

} // namespace

// A job with backups that cascades: the card is read once into the main
// destination and given back once every copy there is verified; the backups
// are filled from those copies, each held to the card's own checksum.
class TestCascade : public QObject
{
    Q_OBJECT

private slots:
    void theCardIsGivenBackAfterTheMainCopiesAreVerified_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("verified job") << true;
        // The main copies are read back all the same: the card is given back on their word.
        QTest::newRow("unverified job") << false;
    }

    void theCardIsGivenBackAfterTheMainCopiesAreVerified()
    {
        QFETCH(bool, verify);
        TempDataFolder home;
        const QHash<QString, QByteArray> card = makeCard(home.path("card"));
        auto recorded = std::make_shared<Recorded>();
        TransferEngine engine(TransferEngine::Options{
            .persistState = false,
            .hooks = {.sourceReleased =
                          [recorded] {
                              std::lock_guard lock(recorded->mutex);
                              recorded->atRelease = recorded->records;
                          },
                      .afterFileRecorded =
                          [recorded](const QList<FileRecord> &records) {
                              std::lock_guard lock(recorded->mutex);
                              recorded->records.append(records);
                          }}});
        QSignalSpy released(&engine, &TransferEngine::sourceReleased);
        const TransferJob job = runToEnd(engine, cascading(home, verify));
        QCOMPARE(job.status, TransferStatus::completed);
        QCOMPARE(job.phase, verify ? JobPhase::completedVerified : JobPhase::completed);
        QCOMPARE(job.copiedFiles, card.size());
        QCOMPARE(job.verifiedFiles, verify ? card.size() : 0);
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.first().first().toString(), job.id);
        QVERIFY(job.sourceReleasedAt > 0 && job.sourceReleasedAt <= job.finishedAt);

        std::lock_guard lock(recorded->mutex);
        QVERIFY(recorded->atRelease);
        // At the release: every file of the card on the main destination,
        // read back and equal; nothing on the backup yet.
        QCOMPARE(recorded->atRelease->size(), card.size());
        for (const FileRecord &record : std::as_const(*recorded->atRelease)) {
            QCOMPARE(record.destinationIndex, 0);
            QVERIFY(record.verified);
        }
        // After it, the backup's records, held to the card's checksums.
        const QList<FileRecord> after = recorded->records.mid(recorded->atRelease->size());
        QCOMPARE(after.size(), card.size());
        for (const FileRecord &record : after) {
            QCOMPARE(record.destinationIndex, 1);
            QCOMPARE(record.verified, verify);
            const auto main = std::find_if(recorded->atRelease->cbegin(), recorded->atRelease->cend(),
                                           [&](const FileRecord &m) { return m.relativePath == record.relativePath; });
            QVERIFY(main != recorded->atRelease->cend());
            QCOMPARE(record.digests, main->digests);
        }
        compareTree(home.path("RAID"), card);
        compareTree(home.path("SHUTTLE"), card);
    }

    void aMainCopyThatNoLongerMatchesTheCardIsCaught()
    {
        TempDataFolder home;
        const QHash<QString, QByteArray> card = makeCard(home.path("card"));
        const QString spoilt = home.path("RAID/PRIVATE/M4ROOT/CLIP/C0001.MP4");
        // Between the release and the backups, a bit of the main copy turns.
        TransferEngine engine(TransferEngine::Options{
            .persistState = false, .hooks = {.sourceReleased = [spoilt] {
                QFile file(spoilt);
                if (file.open(QIODevice::ReadWrite) && file.seek(4 * MiB))
                    file.write("X");
            }}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TRANSFER ERROR"));
        const TransferJob job = runToEnd(engine, cascading(home, true));
        QCOMPARE(job.status, TransferStatus::failed);
        QCOMPARE(job.failedFiles.size(), 1);
        QCOMPARE(job.failedFiles.first().path, QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"));
        QVERIFY2(job.failedFiles.first().reason.startsWith("The main copy no longer matches the card's checksum"),
                 qPrintable(job.failedFiles.first().reason));
        QVERIFY(job.sourceReleasedAt > 0);
        // No copy of it on the backup, under its name or a hidden one; the others are whole.
        QVERIFY(!QFileInfo::exists(home.path("SHUTTLE/PRIVATE/M4ROOT/CLIP/C0001.MP4")));
        QVERIFY(!QFileInfo::exists(temporaryFor(home.path("SHUTTLE/PRIVATE/M4ROOT/CLIP/C0001.MP4"))));
        QHash<QString, QByteArray> others = card;
        others.remove("PRIVATE/M4ROOT/CLIP/C0001.MP4");
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QCOMPARE(readFile(home.path("SHUTTLE/") + it.key()), it.value());
    }

    // The application dies while the backups are filled: the next start
    // fills them from the main destination, with the card gone.
    void aCrashAfterTheReleaseFillsTheBackupsWithoutTheCard()
    {
        TempDataFolder home;
        const QHash<QString, QByteArray> card = makeCard(home.path("card"));
        QVERIFY(writeFile(home.path("card/PRIVATE/M4ROOT/CLIP/C0003.MP4"), patternBytes(160 * MiB, 9)));
        QHash<QString, QByteArray> all = card;
        all.insert("PRIVATE/M4ROOT/CLIP/C0003.MP4", patternBytes(160 * MiB, 9));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVANEL_CRASH_RUNNER_CASCADE", "1");
        // The backups go slowly, so the kill meets them under way.
        environment.insert("TOVANEL_CRASH_RUNNER_SLOW_BACKUPS", "1");
        const QStringList arguments{home.path("card"), home.path("RAID"), home.path("SHUTTLE")};
        QProcess runner;
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(TOVANEL_CRASH_RUNNER_PATH), arguments);
        QVERIFY(runner.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += runner.readAllStandardOutput()).contains("released"),
                                  qPrintable(runner.readAllStandardError()), 60'000);
        // Killed once the job list on the disk says the card was given back.
        QTRY_VERIFY_WITH_TIMEOUT(TransferStateFile::read(home.stateFile()).jobs.value(0).sourceReleasedAt > 0, 10'000);
        runner.kill();
        QVERIFY(runner.waitForFinished());
        QVERIFY2(!QFileInfo::exists(home.path("SHUTTLE/PRIVATE/M4ROOT/CLIP/C0003.MP4")), "the backups were not done yet");
        QVERIFY(QDir(home.path("card")).removeRecursively());

        // Once more, at its own pace, to the end.
        environment.remove("TOVANEL_CRASH_RUNNER_SLOW_BACKUPS");
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(TOVANEL_CRASH_RUNNER_PATH), arguments);
        QVERIFY(runner.waitForFinished(120'000));
        QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());
        const auto saved = TransferStateFile::read(home.stateFile());
        QCOMPARE(saved.jobs.size(), 1);
        QCOMPARE(saved.jobs.first().status, TransferStatus::completed);
        QCOMPARE(saved.jobs.first().phase, JobPhase::completedVerified);
        compareTree(home.path("RAID"), all);
        compareTree(home.path("SHUTTLE"), all);
    }

    void aJobWithoutBackupsDoesNotCascade()
    {
        const JobDefinition definition = JobDefinition::fromRequest({.source = "/card", .destination = "/raid", .cascade = true}, true);
        QVERIFY(!definition.cascade);
        const JobDefinition withBackup = JobDefinition::fromRequest(
            {.source = "/card", .destination = "/raid", .backupDestinations = {"/shuttle"}, .cascade = true}, true);
        QVERIFY(withBackup.cascade);
        QCOMPARE(withBackup.request().cascade, true);
    }
};

QTEST_GUILESS_MAIN(TestCascade)
#include "tst_cascade.moc"
