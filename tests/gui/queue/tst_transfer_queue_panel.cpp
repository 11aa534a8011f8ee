#include "core/transfer/transfer_engine.h"
#include "gui/queue/clear_history_dialog.h"
#include "gui/widgets/elided_label.h"
#include "gui/queue/history_header.h"
#include "gui/queue/status_icon.h"
#include "gui/style/theme.h"
#include "gui/queue/transfer_queue.h"
#include "gui/queue/transfer_queue_rules.h"
#include "gui/queue/transfer_queue_tiles.h"
#include "gui/widgets/pill_label.h"
#include "support/temp_data_folder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

TransferJob job(const QString &id, TransferStatus status, double progress = 0, int copied = 0, int total = 0,
                const QString &error = {})
{
    TransferJob j;
    j.id = id;
    j.source = QStringLiteral("/cards/") + id;
    j.destination = QStringLiteral("/footage/") + id;
    j.status = status;
    j.progress = progress;
    j.copiedFiles = copied;
    j.totalFiles = total;
    j.errorMessage = error;
    return j;
}

// A job list the test controls, with every panel call recorded.
struct FakeEngine
{
    QList<TransferJob> jobs;
    QStringList calls;

    TransferQueueBackend backend()
    {
        return {
            .jobs = [this] { return jobs; },
            .startJob = [this](const QString &id) { calls << QStringLiteral("start ") + id; },
            .pauseJob = [this](const QString &id) { calls << QStringLiteral("pause ") + id; },
            .resumeJob = [this](const QString &id) { calls << QStringLiteral("resume ") + id; },
            .cancelJob = [this](const QString &id) { calls << QStringLiteral("cancel ") + id; },
            .clearHistory =
                [this] {
                    calls << QStringLiteral("clear");
                    jobs.removeIf([](const TransferJob &j) { return j.isHistory(); });
                },
        };
    }
};

template<typename T>
QList<T *> visibleChildren(QWidget *root, const QString &name)
{
    QList<T *> found;
    for (T *child : root->findChildren<T *>(name)) {
        if (child->isVisibleTo(root))
            found << child;
    }
    return found;
}

bool shown(QWidget *root, const QString &name)
{
    return !visibleChildren<QWidget>(root, name).isEmpty();
}

QString lineText(QWidget *root, const QString &name)
{
    return root->findChild<QLabel *>(name)->text();
}

QStringList historySources(QWidget *root)
{
    QList<HistoryTile *> tiles = visibleChildren<HistoryTile>(root, QStringLiteral("historyTile"));
    std::sort(tiles.begin(), tiles.end(), [root](QWidget *a, QWidget *b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    QStringList sources;
    for (auto *tile : tiles)
        sources << tile->findChild<ElidedLabel *>(QStringLiteral("sourceLabel"))->text();
    return sources;
}

void clickHistoryHeader(TransferQueuePanel &panel)
{
    QTest::mouseClick(panel.findChild<HistoryHeader *>(), Qt::LeftButton);
}

} // namespace

class TestTransferQueuePanel : public QObject
{
    Q_OBJECT

private slots:
    void percentRule_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.996 rounds up") << 0.996 << QStringLiteral("100%");
        QTest::newRow("0.125 halfway goes up") << 0.125 << QStringLiteral("13%");
        QTest::newRow("0.37") << 0.37 << QStringLiteral("37%");
        QTest::newRow("0.004 rounds down") << 0.004 << QStringLiteral("0%");
        QTest::newRow("above 1 held at 100") << 1.02 << QStringLiteral("100%");
        QTest::newRow("below 0 held at 0") << -0.3 << QStringLiteral("0%");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0%");
    }

    void percentRule()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(TransferQueueRules::percentText(progress), text);
    }

    void statusLooks_data()
    {
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QColor>("chipColor");
        QTest::addColumn<QString>("historyText");
        QTest::addColumn<QColor>("historyColor");
        QTest::addColumn<int>("icon");
        using Icon = TransferQueueRules::HistoryIcon;
        QTest::newRow("running") << TransferStatus::running << "Running" << Theme::green << "Unknown" << Theme::secondaryText << int(Icon::question);
        QTest::newRow("paused") << TransferStatus::paused << "Paused" << Theme::amber << "Unknown" << Theme::secondaryText << int(Icon::question);
        QTest::newRow("queued") << TransferStatus::queued << "Queued" << Theme::lightBlue << "Unknown" << Theme::secondaryText << int(Icon::question);
        QTest::newRow("completed") << TransferStatus::completed << "Active" << Theme::secondaryText << "Completed" << Theme::green << int(Icon::check);
        QTest::newRow("failed") << TransferStatus::failed << "Active" << Theme::secondaryText << "Failed" << Theme::red << int(Icon::exclamation);
        QTest::newRow("cancelled") << TransferStatus::cancelled << "Active" << Theme::secondaryText << "Cancelled" << Theme::orange << int(Icon::cross);
    }

    void statusLooks()
    {
        QFETCH(TransferStatus, status);
        QFETCH(QString, chip);
        QFETCH(QColor, chipColor);
        QFETCH(QString, historyText);
        QFETCH(QColor, historyColor);
        QFETCH(int, icon);
        QCOMPARE(TransferQueueRules::activeChip(status).text, chip);
        QCOMPARE(TransferQueueRules::activeChip(status).color, chipColor);
        QCOMPARE(TransferQueueRules::historyLook(status).text, historyText);
        QCOMPARE(TransferQueueRules::historyLook(status).color, historyColor);
        QCOMPARE(int(TransferQueueRules::historyIcon(status)), icon);
    }

    void splitAndOrder()
    {
        const QList<TransferJob> jobs{job("5", TransferStatus::queued), job("1700000000100", TransferStatus::completed),
                                      job("3", TransferStatus::running), job("1700000000300", TransferStatus::failed),
                                      job("1700000000200", TransferStatus::cancelled), job("4", TransferStatus::paused)};
        QStringList active;
        for (const auto &j : TransferQueueRules::activeJobs(jobs))
            active << j.id;
        QCOMPARE(active, (QStringList{"5", "3", "4"})); // list order kept
        QStringList history;
        for (const auto &j : TransferQueueRules::historyJobs(jobs))
            history << j.id;
        QCOMPARE(history, (QStringList{"1700000000300", "1700000000200", "1700000000100"}));
        // Ids compare as text: "9" sorts above "10".
        QCOMPARE(TransferQueueRules::historyJobs({job("10", TransferStatus::completed), job("9", TransferStatus::completed)})
                     .first()
                     .id,
                 QStringLiteral("9"));
    }

    void figuresAndScrolling()
    {
        QCOMPARE(TransferQueueRules::filesText(job("1", TransferStatus::running, 0.1, 12, 340)), QStringLiteral("12/340 files"));
        QCOMPARE(TransferQueueRules::processedText(job("1", TransferStatus::completed, 1, 340, 340)),
                 QStringLiteral("340/340 files processed"));
        QVERIFY(TransferQueueRules::listScrolls(500));
        QVERIFY(TransferQueueRules::listScrolls(320));
        QVERIFY(TransferQueueRules::listScrolls(200)); // bounded but short: still reachable by scrolling
        QVERIFY(!TransferQueueRules::listScrolls(std::nullopt));
    }

    void emptyStates()
    {
        FakeEngine engine;
        TransferQueuePanel panel(engine.backend());
        panel.resize(500, 700);
        panel.show();

        // No jobs at all.
        QVERIFY(shown(&panel, "noActiveLine"));
        QCOMPARE(lineText(&panel, "noActiveLine"), QStringLiteral("No active transfers"));
        QCOMPARE(panel.findChild<PillLabel *>("activeCount")->text(), QStringLiteral("0"));
        QCOMPARE(panel.findChild<PillLabel *>("historyCount")->text(), QStringLiteral("0"));
        QVERIFY(shown(&panel, "centeredEmptyState"));
        QCOMPARE(lineText(&panel, "centeredHistoryLine"), QStringLiteral("No transfers yet"));
        QVERIFY(!shown(&panel, "collapsedHistoryLine"));
        QVERIFY(!shown(&panel, "clearHistoryButton"));

        // Only finished jobs.
        engine.jobs = {job("1", TransferStatus::completed), job("2", TransferStatus::failed)};
        panel.refresh();
        QVERIFY(shown(&panel, "noActiveLine"));
        QCOMPARE(lineText(&panel, "centeredHistoryLine"), QStringLiteral("Tap to view history"));
        QVERIFY(shown(&panel, "centeredEmptyState"));
        QVERIFY(visibleChildren<HistoryTile>(&panel, "historyTile").isEmpty());

        // Active jobs and no history: an ordinary line under the header.
        engine.jobs = {job("3", TransferStatus::queued)};
        panel.refresh();
        QVERIFY(!shown(&panel, "noActiveLine"));
        QVERIFY(!shown(&panel, "centeredEmptyState"));
        QVERIFY(shown(&panel, "collapsedHistoryLine"));
        QCOMPARE(lineText(&panel, "collapsedHistoryLine"), QStringLiteral("No transfers yet"));
        QCOMPARE(panel.findChild<PillLabel *>("activeCount")->text(), QStringLiteral("1"));

        // Expanded with no history.
        clickHistoryHeader(panel);
        QVERIFY(shown(&panel, "noHistoryLine"));
        QCOMPARE(lineText(&panel, "noHistoryLine"), QStringLiteral("No history yet"));
        QVERIFY(!shown(&panel, "collapsedHistoryLine"));
        QVERIFY(!shown(&panel, "clearHistoryButton"));
    }

    void historyExpandsNewestFirst()
    {
        FakeEngine engine;
        engine.jobs = {job("1700000000100", TransferStatus::completed, 1, 340, 340),
                       job("1700000000300", TransferStatus::failed, 0.5, 2, 4, "Disk full"),
                       job("1700000000200", TransferStatus::cancelled, 0.2, 1, 5, "Cancelled")};
        TransferQueuePanel panel(engine.backend());
        panel.resize(500, 900);
        panel.show();
        QSignalSpy toggled(&panel, &TransferQueuePanel::historyToggled);
        auto *header = panel.findChild<HistoryHeader *>();
        QCOMPARE(header->chevronAngle(), 0.0);

        clickHistoryHeader(panel);
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.last().first().toBool(), true);
        QVERIFY(panel.showHistory());
        QCOMPARE(historySources(&panel),
                 (QStringList{"/cards/1700000000300", "/cards/1700000000200", "/cards/1700000000100"}));
        QVERIFY(shown(&panel, "clearHistoryButton"));
        QCOMPARE(panel.findChild<PillLabel *>("historyCount")->text(), QStringLiteral("3"));
        QVERIFY(!shown(&panel, "centeredEmptyState"));
        QTRY_COMPARE(header->chevronAngle(), 180.0); // turned to point up

        clickHistoryHeader(panel);
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled.last().first().toBool(), false);
        QVERIFY(visibleChildren<HistoryTile>(&panel, "historyTile").isEmpty());
        QTRY_COMPARE(header->chevronAngle(), 0.0);
    }

    void historyTiles_data()
    {
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("errorRow");
        QTest::newRow("failed with message") << TransferStatus::failed << "Disk full" << "Failed" << true;
        QTest::newRow("failed without message") << TransferStatus::failed << "" << "Failed" << false;
        QTest::newRow("cancelled never") << TransferStatus::cancelled << "Cancelled" << "Cancelled" << false;
        QTest::newRow("completed") << TransferStatus::completed << "" << "Completed" << false;
    }

    void historyTiles()
    {
        QFETCH(TransferStatus, status);
        QFETCH(QString, error);
        QFETCH(QString, statusText);
        QFETCH(bool, errorRow);
        HistoryTile tile;
        tile.setJob(job("1", status, 0.5, 20, 50, error));
        QCOMPARE(tile.findChild<QLabel *>("statusText")->text(), statusText);
        QCOMPARE(tile.findChild<ElidedLabel *>("processedLabel")->text(), QStringLiteral("20/50 files processed"));
        QCOMPARE(tile.findChild<QWidget *>("errorRow")->isVisibleTo(&tile), errorRow);
        if (errorRow)
            QCOMPARE(tile.findChild<ElidedLabel *>("errorLabel")->text(), error);
        QCOMPARE(tile.findChild<StatusIcon *>("statusIcon")->color(), TransferQueueRules::historyLook(status).color);
    }

    void activeTileButtons_data()
    {
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("running") << TransferStatus::running << "Pause" << "pause 7";
        QTest::newRow("paused") << TransferStatus::paused << "Resume" << "resume 7";
        QTest::newRow("queued") << TransferStatus::queued << "Start" << "start 7";
    }

    void activeTileButtons()
    {
        QFETCH(TransferStatus, status);
        QFETCH(QString, button);
        QFETCH(QString, call);
        FakeEngine engine;
        engine.jobs = {job("7", status, 0.125, 12, 340)};
        TransferQueuePanel panel(engine.backend());
        panel.show();
        auto tiles = visibleChildren<ActiveTile>(&panel, "activeTile");
        QCOMPARE(tiles.size(), 1);
        ActiveTile *tile = tiles.first();
        QCOMPARE(tile->findChild<PillLabel *>("statusChip")->text(), TransferQueueRules::activeChip(status).text);
        QCOMPARE(tile->findChild<ElidedLabel *>("sourceLabel")->text(), QStringLiteral("/cards/7"));
        QCOMPARE(tile->findChild<ElidedLabel *>("destinationLabel")->text(), QStringLiteral("/footage/7"));
        QCOMPARE(tile->findChild<ElidedLabel *>("filesLabel")->text(), QStringLiteral("12/340 files"));
        QCOMPARE(tile->findChild<QLabel *>("percentLabel")->text(), QStringLiteral("13%"));
        auto *bar = tile->findChild<QProgressBar *>("jobProgress");
        QCOMPARE(double(bar->value()) / bar->maximum(), 0.125);

        auto *action = tile->findChild<QPushButton *>("jobActionButton");
        auto *cancel = tile->findChild<QPushButton *>("cancelButton");
        QVERIFY(action->isVisibleTo(tile) && action->isEnabled());
        QCOMPARE(action->text(), button);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(action, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(engine.calls, (QStringList{call, QStringLiteral("cancel 7")}));
        // The tile shows what the engine says, not what was pressed.
        QCOMPARE(tile->findChild<PillLabel *>("statusChip")->text(), TransferQueueRules::activeChip(status).text);
    }

    void tilesUpdateInPlace()
    {
        FakeEngine engine;
        engine.jobs = {job("1", TransferStatus::queued), job("2", TransferStatus::queued)};
        TransferQueuePanel panel(engine.backend());
        panel.show();
        auto tilesById = [&] {
            QMap<QString, ActiveTile *> map;
            for (auto *tile : visibleChildren<ActiveTile>(&panel, "activeTile"))
                map.insert(tile->jobId(), tile);
            return map;
        };
        const auto before = tilesById();
        QCOMPARE(before.size(), 2);

        engine.jobs[0].status = TransferStatus::running;
        engine.jobs[0].progress = 0.5;
        engine.jobs[0].copiedFiles = 3;
        engine.jobs[0].totalFiles = 6;
        panel.refresh();
        const auto after = tilesById();
        QCOMPARE(after, before); // same widgets, updated
        QCOMPARE(after["1"]->findChild<PillLabel *>("statusChip")->text(), QStringLiteral("Running"));
        QCOMPARE(after["1"]->findChild<QPushButton *>("jobActionButton")->text(), QStringLiteral("Pause"));
        QCOMPARE(after["1"]->findChild<QLabel *>("percentLabel")->text(), QStringLiteral("50%"));

        // A job that ends leaves the active section and joins the history.
        engine.jobs[0].status = TransferStatus::completed;
        panel.refresh();
        QCOMPARE(tilesById().keys(), QStringList{"2"});
        QCOMPARE(tilesById()["2"], before["2"]);
        QCOMPARE(panel.findChild<PillLabel *>("historyCount")->text(), QStringLiteral("1"));
    }

    void clearWithInjectedAnswer_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void clearWithInjectedAnswer()
    {
        QFETCH(bool, answer);
        FakeEngine engine;
        engine.jobs = {job("1", TransferStatus::completed)};
        TransferQueuePanel panel(engine.backend());
        int asked = 0;
        panel.setConfirmClear([&](QWidget *, std::function<void(bool)> reply) {
            ++asked;
            reply(answer);
        });
        panel.show();
        clickHistoryHeader(panel);
        QTest::mouseClick(panel.findChild<QPushButton *>("clearHistoryButton"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(engine.calls, answer ? QStringList{"clear"} : QStringList{});
    }

    void clearConfirmationDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("dismissed") << "escape" << false;
        QTest::newRow("Clear") << "clear" << true;
    }

    void clearConfirmationDialog()
    {
        QFETCH(QString, how);
        QFETCH(bool, cleared);
        FakeEngine engine;
        engine.jobs = {job("1", TransferStatus::completed), job("2", TransferStatus::queued)};
        TransferQueuePanel panel(engine.backend());
        panel.show();
        clickHistoryHeader(panel);
        QTest::mouseClick(panel.findChild<QPushButton *>("clearHistoryButton"), Qt::LeftButton);

        ClearHistoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = panel.window()->findChild<ClearHistoryDialog *>()) && dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("Clear history?"));
        QCOMPARE(dialog->findChild<QLabel *>("dialogText")->text(),
                 QStringLiteral("This will remove completed, failed, and cancelled transfers from history."));
        QCOMPARE(dialog->findChild<QPushButton *>("cancelButton")->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->findChild<QPushButton *>("clearButton")->text(), QStringLiteral("Clear"));
        if (how == "cancel")
            QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        else if (how == "clear")
            QTest::mouseClick(dialog->findChild<QPushButton *>("clearButton"), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!panel.window()->findChild<ClearHistoryDialog *>());
        QCOMPARE(engine.calls, cleared ? QStringList{"clear"} : QStringList{});

        panel.refresh();
        if (cleared) {
            // The section stays open with an empty history.
            QVERIFY(panel.showHistory());
            QVERIFY(shown(&panel, "noHistoryLine"));
            QCOMPARE(panel.findChild<PillLabel *>("historyCount")->text(), QStringLiteral("0"));
            QVERIFY(!shown(&panel, "clearHistoryButton"));
        } else {
            QCOMPARE(historySources(&panel), QStringList{"/cards/1"});
        }
    }

    void followsTheEngine()
    {
        TestSupport::TempDataFolder home;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        TransferQueuePanel panel(engine);
        panel.show();
        const QString id = engine.addJob({.source = QStringLiteral("/nowhere/card"),
                                          .destination = home.path(QStringLiteral("out")),
                                          .includeExtensions = {},
                                          .excludeFolders = {}});
        QCOMPARE(visibleChildren<ActiveTile>(&panel, "activeTile").size(), 1);
        QCOMPARE(visibleChildren<ActiveTile>(&panel, "activeTile").first()->jobId(), id);

        // Cancel calls the engine; the engine's change moves the job to history.
        QTest::mouseClick(visibleChildren<ActiveTile>(&panel, "activeTile").first()->findChild<QPushButton *>("cancelButton"),
                          Qt::LeftButton);
        QTRY_VERIFY(visibleChildren<ActiveTile>(&panel, "activeTile").isEmpty());
        QCOMPARE(panel.findChild<PillLabel *>("historyCount")->text(), QStringLiteral("1"));
        clickHistoryHeader(panel);
        QCOMPARE(visibleChildren<HistoryTile>(&panel, "historyTile").first()->findChild<QLabel *>("statusText")->text(),
                 QStringLiteral("Cancelled"));
    }
};

QTEST_MAIN(TestTransferQueuePanel)
#include "tst_transfer_queue_panel.moc"
