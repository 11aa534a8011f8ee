#include "core/transfer/job_queue.h"

#include <QtTest>

Q_DECLARE_METATYPE(AddJobRequest)

namespace {

// A list from a compact description: one letter per job, its status by
// letter (q queued, r running, p paused, c completed, f failed, x
// cancelled); ids are "1", "2", … in that order.
QList<TransferJob> listOf(const QString &statuses)
{
    QList<TransferJob> jobs;
    for (const QChar letter : statuses) {
        TransferJob job;
        job.id = QString::number(jobs.size() + 1);
        job.source = QStringLiteral("/cards/%1").arg(job.id);
        job.destination = QStringLiteral("/footage");
        switch (letter.toLatin1()) {
        case 'q': job.status = TransferStatus::queued; break;
        case 'r': job.status = TransferStatus::running; break;
        case 'p': job.status = TransferStatus::paused; break;
        case 'c': job.status = TransferStatus::completed; break;
        case 'f': job.status = TransferStatus::failed; break;
        case 'x': job.status = TransferStatus::cancelled; break;
        default: qFatal("unknown status letter");
        }
        jobs.append(job);
    }
    return jobs;
}

TransferJob finished(const QString &id, std::int64_t finishedAt)
{
    TransferJob job;
    job.id = id;
    job.status = TransferStatus::completed;
    job.finishedAt = finishedAt;
    return job;
}

} // namespace

// The queue's rules, without threads or files.
class TestJobQueue : public QObject
{
    Q_OBJECT

private slots:
    void toStart_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QStringList>("started");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("the first queued one") << "qqq" << QStringList{"1"};
        QTest::newRow("history is passed over") << "cfxq" << QStringList{"4"};
        QTest::newRow("one runs: the others wait") << "rqq" << QStringList{};
        QTest::newRow("a paused run holds the queue too") << "qpq" << QStringList{};
        QTest::newRow("a run behind the queued ones") << "qqr" << QStringList{};
        QTest::newRow("nothing queued") << "ccf" << QStringList{};
    }

    void toStart()
    {
        QFETCH(QString, statuses);
        QFETCH(QStringList, started);
        QCOMPARE(JobQueue::toStart(listOf(statuses)), started);
    }

    void startNowPosition_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<int>("position");
        QTest::newRow("empty list: the front") << "" << 0;
        QTest::newRow("none runs: the front") << "qqc" << 0;
        QTest::newRow("behind the running one") << "rqq" << 1;
        QTest::newRow("behind a running one further down") << "qqrq" << 3;
        QTest::newRow("behind a paused run") << "pq" << 1;
    }

    void startNowPosition()
    {
        QFETCH(QString, statuses);
        QFETCH(int, position);
        QCOMPARE(JobQueue::startNowPosition(listOf(statuses)), position);
    }

    void historyBeyond_data()
    {
        QTest::addColumn<QList<TransferJob>>("jobs");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("within the limit") << QList<TransferJob>{finished("1", 10), finished("2", 20)} << 2
                                          << QStringList{};
        QTest::newRow("the oldest ending leaves, not the oldest made")
            << QList<TransferJob>{finished("1", 30), finished("2", 10), finished("3", 20)} << 2 << QStringList{"2"};
        // Files that predate the end time: the id is when the job was made.
        QTest::newRow("no end time: by id") << QList<TransferJob>{finished("100", 0), finished("5", 0), finished("7", 50)}
                                            << 2 << QStringList{"5"};
        QTest::newRow("same millisecond: the one made later is newer")
            << QList<TransferJob>{finished("8", 40), finished("9", 40)} << 1 << QStringList{"8"};
        QList<TransferJob> withActive = listOf("qr");
        withActive << finished("10", 1) << finished("11", 2);
        QTest::newRow("active jobs never count") << withActive << 1 << QStringList{"10"};
    }

    void historyBeyond()
    {
        QFETCH(QList<TransferJob>, jobs);
        QFETCH(int, limit);
        QFETCH(QStringList, dropped);
        QCOMPARE(JobQueue::historyBeyond(jobs, limit), dropped);
    }

    void sameWork_data()
    {
        QTest::addColumn<AddJobRequest>("request");
        QTest::addColumn<bool>("same");
        const AddJobRequest base{.source = "/cards/A", .destination = "/footage", .includeExtensions = {".mp4"}};
        QTest::newRow("identical") << base << true;
        AddJobRequest slash = base;
        slash.source = "/cards/A/";
        slash.destination = "/footage/./";
        QTest::newRow("a trailing separator and a dot step") << slash << true;
        AddJobRequest letters = base;
        letters.includeExtensions = {"MP4"};
        QTest::newRow("extensions as typed") << letters << true;
        AddJobRequest rule = base;
        rule.duplicateAction = DuplicateAction::overwrite;
        QTest::newRow("another duplicate rule") << rule << false;
        AddJobRequest backup = base;
        backup.backupDestinations = {"/shuttle"};
        QTest::newRow("a backup more") << backup << false;
        AddJobRequest other = base;
        other.source = "/cards/B";
        QTest::newRow("another card") << other << false;
    }

    void sameWork()
    {
        QFETCH(AddJobRequest, request);
        QFETCH(bool, same);
        const JobDefinition job = JobDefinition::fromRequest(
            {.source = "/cards/A", .destination = "/footage", .includeExtensions = {".mp4"}}, false);
        QCOMPARE(JobQueue::sameWork(job, request), same);
    }

    void sameActiveJobPassesOverHistory()
    {
        QList<TransferJob> jobs = listOf("cq");
        jobs[0].source = jobs[1].source = "/cards/A";
        const AddJobRequest request{.source = "/cards/A", .destination = "/footage"};
        QCOMPARE(JobQueue::sameActiveJob(jobs, request), QStringLiteral("2"));
        jobs[1].status = TransferStatus::failed;
        QCOMPARE(JobQueue::sameActiveJob(jobs, request), QString());
    }
};

QTEST_GUILESS_MAIN(TestJobQueue)
#include "tst_job_queue.moc"
