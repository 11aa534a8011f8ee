#include "core/transfer/transfer_state_file.h"
#include "support/transfer_test_support.h"

using namespace TransferTest;

namespace {

TransferJob finishedJob(qint64 id, qint64 finishedAt, TransferStatus status = TransferStatus::completed)
{
    TransferJob job;
    job.id = QString::number(id);
    job.source = QStringLiteral("/cards/A");
    job.destination = QStringLiteral("/footage/") + job.id;
    job.status = status;
    job.finishedAt = finishedAt;
    return job;
}

QSet<QString> ids(const QList<TransferJob> &jobs)
{
    QSet<QString> result;
    for (const TransferJob &job : jobs)
        result.insert(job.id);
    return result;
}

} // namespace

// Removing, retrying and refusing jobs, and the limit on the kept history.
class TestTransferHistory : public QObject
{
    Q_OBJECT

private slots:
    void sameActiveJob_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "/cards/A" << "/footage/day1" << int(SortMode::byDate) << QStringList{".mov"} << true;
        QTest::newRow("trailing separators") << "/cards/A/" << "/footage/day1//" << int(SortMode::byDate) << QStringList{".mov"} << true;
        QTest::newRow("extensions written differently") << "/cards/A" << "/footage/day1" << int(SortMode::byDate) << QStringList{"MOV"} << true;
        QTest::newRow("other destination") << "/cards/A" << "/footage/day2" << int(SortMode::byDate) << QStringList{".mov"} << false;
        QTest::newRow("other source") << "/cards/B" << "/footage/day1" << int(SortMode::byDate) << QStringList{".mov"} << false;
        QTest::newRow("other sort") << "/cards/A" << "/footage/day1" << int(SortMode::none) << QStringList{".mov"} << false;
        QTest::newRow("other filter") << "/cards/A" << "/footage/day1" << int(SortMode::byDate) << QStringList{} << false;
    }

    void sameActiveJob()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(int, sort);
        QFETCH(QStringList, extensions);
        QFETCH(bool, same);
        TempDataFolder home;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const QString queued = engine.addJob({.source = "/cards/A",
                                              .destination = "/footage/day1",
                                              .sortMode = SortMode::byDate,
                                              .includeExtensions = {".mov"}});
        const AddJobRequest request{.source = source,
                                    .destination = destination,
                                    .sortMode = SortMode(sort),
                                    .includeExtensions = extensions};
        QCOMPARE(engine.sameActiveJob(request), same ? queued : QString());
        // A paused job still holds its work; a cancelled one no longer does.
        engine.pauseJob(queued);
        QCOMPARE(engine.sameActiveJob(request), same ? queued : QString());
        engine.cancelJob(queued);
        QCOMPARE(engine.sameActiveJob(request), QString());
    }

    void retryMakesANewJobWithTheSameSettings()
    {
        TempDataFolder home;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        engine.setDefaultVerifyCopies(true);
        const QString failed = engine.addJob({.source = home.path("missing"),
                                              .destination = home.path("out"),
                                              .duplicateAction = DuplicateAction::skip,
                                              .sortMode = SortMode::byFolder,
                                              .startNow = true,
                                              .includeExtensions = {".mov"},
                                              .excludeFolders = {"proxy"},
                                              .card = CardOrigin{.importId = "import-1", .volumeLabel = "EOS"}});
        QTRY_COMPARE(statusOf(engine, failed), TransferStatus::failed);
        QCOMPARE(jobById(engine, failed).card->importId, QStringLiteral("import-1"));
        engine.setDefaultVerifyCopies(false);

        const QString retry = engine.retryJob(failed);
        QVERIFY(!retry.isEmpty());
        QVERIFY(retry != failed);
        const TransferJob copy = jobById(engine, retry);
        QCOMPARE(copy.source, home.path("missing"));
        QCOMPARE(copy.destination, home.path("out"));
        QCOMPARE(copy.duplicateAction, DuplicateAction::skip);
        QCOMPARE(copy.sortMode, SortMode::byFolder);
        QCOMPARE(copy.includeExtensions, QStringList{".mov"});
        QCOMPARE(copy.excludeFolders, QStringList{"proxy"});
        QVERIFY(copy.verifyCopies); // the original's choice, not today's default
        // Still part of the same card's import.
        QCOMPARE(copy.card, jobById(engine, failed).card);
        // The retry runs by itself, and the failed job stays in the history.
        QTRY_COMPARE(statusOf(engine, retry), TransferStatus::failed);
        QCOMPARE(statusOf(engine, failed), TransferStatus::failed);
    }

    void retryIsRefused()
    {
        TempDataFolder home;
        QVERIFY(writeFile(home.path("src/a.bin"), patternBytes(10)));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const AddJobRequest work{.source = home.path("src"), .destination = home.path("out")};
        const QString cancelled = engine.addJob(work);
        engine.cancelJob(cancelled);
        // The same work waits in the queue: a retry would copy it twice.
        const QString waiting = engine.addJob(work);
        QCOMPARE(engine.retryJob(cancelled), QString());
        QCOMPARE(engine.jobs().size(), 2);
        // Only failed or cancelled jobs are retried.
        QCOMPARE(engine.retryJob(waiting), QString());
        QCOMPARE(engine.retryJob(QStringLiteral("no such job")), QString());

        engine.startJob(waiting);
        QTRY_COMPARE(statusOf(engine, waiting), TransferStatus::completed);
        QCOMPARE(engine.retryJob(waiting), QString());
        const QString retry = engine.retryJob(cancelled);
        QVERIFY(!retry.isEmpty());
        QTRY_COMPARE(statusOf(engine, retry), TransferStatus::completed);
    }

    void removeJobTakesOneFinishedJob()
    {
        TempDataFolder home;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        const QString first = engine.addJob({.source = "/a", .destination = "/b"});
        const QString second = engine.addJob({.source = "/a", .destination = "/c"});
        const QString queued = engine.addJob({.source = "/a", .destination = "/d"});
        engine.cancelJob(first);
        engine.cancelJob(second);
        QSignalSpy changed(&engine, &TransferEngine::changed);

        engine.removeJob(first);
        QCOMPARE(idsInOrder(engine), (QStringList{second, queued}));
        QCOMPARE(changed.size(), 1);
        // Active and unknown jobs stay untouched and announce nothing.
        engine.removeJob(queued);
        engine.removeJob(QStringLiteral("no such job"));
        QCOMPARE(idsInOrder(engine), (QStringList{second, queued}));
        QCOMPARE(changed.size(), 1);
    }

    void removedJobLeavesTheStateFile()
    {
        TempDataFolder home;
        QVERIFY(writeFile(home.stateFile(), TransferStateFile::serialize({finishedJob(1, 10), finishedJob(2, 20)},
                                                                         QDateTime::currentDateTime())));
        {
            TransferEngine engine;
            QTRY_VERIFY(engine.isLoaded());
            engine.removeJob(QStringLiteral("1"));
        }
        QCOMPARE(ids(TransferStateFile::read(home.stateFile()).jobs), QSet<QString>{"2"});
    }

    void historyKeepsTheNewest500AtLoad()
    {
        TempDataFolder home;
        QList<TransferJob> stored;
        // 510 finished jobs; the end times run against the ids, so only the
        // end time can tell which are the newest. One without an end time
        // counts by its id, the time it was made.
        for (int i = 0; i < 509; ++i)
            stored.append(finishedJob(1'000'000 + i, 5'000'000 - i, i % 3 ? TransferStatus::completed : TransferStatus::failed));
        stored.append(finishedJob(9'000'000, 0));
        QVERIFY(writeFile(home.stateFile(), TransferStateFile::serialize(stored, QDateTime::currentDateTime())));

        TransferEngine engine;
        QTRY_VERIFY(engine.isLoaded());
        const QList<TransferJob> jobs = engine.jobs();
        QCOMPARE(jobs.size(), TransferEngine::historyLimit);
        const QSet<QString> kept = ids(jobs);
        QVERIFY(kept.contains(QStringLiteral("9000000")));    // made last, no end time
        QVERIFY(kept.contains(QStringLiteral("1000000")));    // ended last
        QVERIFY(kept.contains(QStringLiteral("1000498")));
        QVERIFY(!kept.contains(QStringLiteral("1000499")));   // the ten that ended first
        QVERIFY(!kept.contains(QStringLiteral("1000508")));
        // The dropped jobs leave the file as well.
        QTRY_COMPARE(ids(TransferStateFile::read(home.stateFile()).jobs), kept);
    }

    void activeJobsNeverLeave()
    {
        TempDataFolder home;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        // Nothing starts the runner: these stay queued while the history fills.
        const QString waiting = engine.addJob({.source = "/cards/waiting", .destination = "/out"});
        for (int i = 0; i <= TransferEngine::historyLimit; ++i)
            engine.cancelJob(engine.addJob({.source = "/cards/A", .destination = QStringLiteral("/out/%1").arg(i)}));
        const QList<TransferJob> jobs = engine.jobs();
        QCOMPARE(jobs.size(), TransferEngine::historyLimit + 1);
        QCOMPARE(statusOf(engine, waiting), TransferStatus::queued);
        // The first cancelled job, the oldest, is the one that left.
        for (const TransferJob &job : jobs)
            QVERIFY(job.destination != QStringLiteral("/out/0"));
    }

    void aJobThatEndsPushesTheOldestOut()
    {
        TempDataFolder home;
        QList<TransferJob> stored;
        for (int i = 0; i < TransferEngine::historyLimit; ++i)
            stored.append(finishedJob(1'000'000 + i, 2'000'000 + i));
        QVERIFY(writeFile(home.stateFile(), TransferStateFile::serialize(stored, QDateTime::currentDateTime())));
        TransferEngine engine;
        QTRY_VERIFY(engine.isLoaded());
        QCOMPARE(engine.jobs().size(), TransferEngine::historyLimit);

        const QString failing = engine.addJob({.source = home.path("missing"), .destination = home.path("out"), .startNow = true});
        QTRY_COMPARE(statusOf(engine, failing), TransferStatus::failed);
        QTRY_COMPARE(engine.jobs().size(), TransferEngine::historyLimit);
        QVERIFY(!ids(engine.jobs()).contains(QStringLiteral("1000000")));
        QVERIFY(ids(engine.jobs()).contains(failing));

        // A cancelled job joins the history at once and pushes the next one out.
        const QString cancelled = engine.addJob({.source = home.path("missing"), .destination = home.path("other")});
        engine.cancelJob(cancelled);
        QCOMPARE(engine.jobs().size(), TransferEngine::historyLimit);
        QVERIFY(!ids(engine.jobs()).contains(QStringLiteral("1000001")));
    }
};

QTEST_MAIN(TestTransferHistory)
#include "tst_transfer_history.moc"
