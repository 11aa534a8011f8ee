/*
 * Checks how setJobs() on the list model gets from one snapshot of jobs to the next, and which row
 * signals it sends on the way. The helpers build jobs from bare ids and read the ids back row by
 * row, so the tests compare plain string lists. Where a test starts from a filled model, its spies
 * are attached after that first setJobs(), so they count later changes alone.
 */
#include "gui/queue/job_list_model.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// The source is derived from the id, so two jobs built from the same id and progress hold equal
// values. A snapshot built anew can then count as unchanged.
TransferJob job(const QString &id, double progress = 0)
{
    TransferJob j;
    j.id = id;
    j.source = QStringLiteral("/cards/") + id;
    j.progress = progress;
    return j;
}

QList<TransferJob> jobs(const QStringList &ids)
{
    QList<TransferJob> list;
    for (const QString &id : ids)
        list.append(job(id));
    return list;
}

// Reads through index() and IdRole, as a view would, so the rows are checked as they are served.
QStringList ids(const JobListModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row).data(JobListModel::IdRole).toString();
    return list;
}

} // namespace

// The queue's sections report only what changed between two snapshots.
class TestJobListModel : public QObject
{
    Q_OBJECT

private slots:
    void reachesAnyOrder_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("fill") << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("insert in the middle") << QStringList{"a", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("remove runs") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "d"};
        QTest::newRow("move to the front") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"};
        QTest::newRow("reverse") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"};
        // In one call b and d leave, e, f and g arrive, and c passes a.
        QTest::newRow("mixed") << QStringList{"a", "b", "c", "d"} << QStringList{"e", "c", "a", "f", "g"};
    }

    void reachesAnyOrder()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        JobListModel model;
        // The tester listens to the model's signals and fails the test when they disagree with its
        // rows, so the steps between the two orders are checked along with the result.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setJobs(jobs(before));
        QCOMPARE(ids(model), before);
        model.setJobs(jobs(after));
        QCOMPARE(ids(model), after);
        // The lookup by id must follow the rows after they have moved; a stale one would show
        // here.
        for (int row = 0; row < after.size(); ++row)
            QCOMPARE(model.rowOf(after[row]), row);
    }

    void onlyChangedRowsAreReported()
    {
        JobListModel model;
        QList<TransferJob> list = jobs({"a", "b", "c"});
        model.setJobs(list);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // The same snapshot again: nothing to redraw.
        model.setJobs(list);
        QCOMPARE(changed.size(), 0);

        // One job progresses: one row.
        list[1].progress = 0.5;
        model.setJobs(list);
        QCOMPARE(changed.size(), 1);
        // dataChanged carries the first and last index of a range. Both on row 1 means that job b
        // alone is redrawn.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.jobAt(1).progress, 0.5);

        // Never a reset, and no structural change for a change of content.
        QCOMPARE(inserted.size() + removed.size() + moved.size() + reset.size(), 0);
    }

    void structuralChangesAreSmall()
    {
        JobListModel model;
        model.setJobs(jobs({"a", "b", "c", "d"}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // A job finishes and leaves; a new one arrives at the front.
        model.setJobs(jobs({"n", "a", "c", "d"}));
        // b goes and n comes. The jobs a, c and d keep their relative order and their contents, so
        // neither a move nor a dataChanged is due.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(changed.size(), 0);

        // A started job moves up: one move.
        model.setJobs(jobs({"d", "n", "a", "c"}));
        // The spies are not cleared, so inserted and removed still hold the 1 from the step
        // before. Taking d from row 3 to row 0 is enough; pushing n, a and c down instead would
        // take three moves.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 1);

        // A history of hundreds arriving at once is one insertion.
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many << QStringLiteral("h%1").arg(i);
        JobListModel history;
        QSignalSpy bulk(&history, &QAbstractItemModel::rowsInserted);
        history.setJobs(jobs(many));
        QCOMPARE(bulk.size(), 1);
        QCOMPARE(history.rowCount(), 500);
    }

    void dataRoles()
    {
        JobListModel model;
        model.setJobs({job("a", 0.25)});
        const QModelIndex index = model.index(0);
        QCOMPARE(index.data().toString(), QStringLiteral("/cards/a"));
        QCOMPARE(index.data(JobListModel::IdRole).toString(), QStringLiteral("a"));
        QCOMPARE(index.data(JobListModel::JobRole).value<TransferJob>().progress, 0.25);
        // Row 1 lies just past the single job and must give an invalid QVariant.
        QVERIFY(!model.index(1).data().isValid());
        QCOMPARE(model.rowOf(QStringLiteral("missing")), -1);
    }
};

// Supplies main() and runs the private slots. The moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestJobListModel)
#include "tst_job_list_model.moc"
