#include "core/transfer/job_records_file.h"
#include "core/transfer/transfer_engine.h"
#include "gui/queue/history_header.h"
#include "gui/queue/history_list.h"
#include "gui/queue/job_list_model.h"
#include "gui/queue/transfer_queue_panel.h"
#include "gui/report/report_dialog.h"
#include "gui/widgets/save_file_picker.h"
#include "support/transfer_test_support.h"

#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

using namespace TransferTest;

// A finished job's report: offered on its history row once its file records
// exist, shown in a dialog, saved as PDF and CSV where the user says.
class TestReportDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDataFolder> m_home;
    std::unique_ptr<TransferEngine> m_engine;
    // What the save dialog answers, and what it was asked.
    std::optional<QString> m_saveAnswer;
    QStringList m_suggested;

    // A verified two-destination job of three files, run to its end.
    TransferJob runTwoDestinationJob()
    {
        const QString card = m_home->path(QStringLiteral("card"));
        for (int i = 0; i < 3; ++i)
            writeFile(card + QStringLiteral("/DCIM/A00%1.MOV").arg(i), patternBytes(4096 + i, i));
        m_engine->setDefaultVerifyCopies(true);
        return runToEnd(*m_engine, {.source = card,
                                    .destination = m_home->path(QStringLiteral("main")),
                                    .backupDestinations = {m_home->path(QStringLiteral("shuttle"))},
                                    .hashAlgorithm = HashAlgorithm::xxh64});
    }

    QStringList menuTextsFor(TransferQueuePanel &panel, int row)
    {
        HistoryList *list = panel.historyList();
        list->openActions(row, list->visualRect(list->model()->index(row, 0)));
        QStringList texts;
        if (!list->actionsMenu())
            return texts;
        for (QAction *action : list->actionsMenu()->actions())
            texts << action->text();
        return texts;
    }

    ReportDialog *openReportFromHistory(TransferQueuePanel &panel)
    {
        QTest::mouseClick(panel.findChild<HistoryHeader *>(), Qt::LeftButton);
        HistoryList *list = panel.historyList();
        list->openActions(0, list->visualRect(list->model()->index(0, 0)));
        for (QAction *action : list->actionsMenu()->actions()) {
            if (action->text() == QStringLiteral("Report"))
                action->trigger();
        }
        list->actionsMenu()->close();
        auto *dialog = panel.window()->findChild<ReportDialog *>();
        if (dialog && !QTest::qWaitFor([&] { return dialog->isLoaded(); }, 10'000))
            return nullptr;
        return dialog;
    }

    QString saveWith(ReportDialog *dialog, const char *button, const std::optional<QString> &answer)
    {
        m_saveAnswer = answer;
        QSignalSpy saved(dialog, &ReportDialog::saved);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        if (answer && !saved.wait(20'000))
            return QStringLiteral("<not saved>");
        return dialog->statusText();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TempDataFolder>();
        // Kept in the temporary data folder: a report is made from the job's records file.
        m_engine = std::make_unique<TransferEngine>();
        QTRY_VERIFY(m_engine->isLoaded());
        m_suggested.clear();
        SaveFilePicker::setFunction([this](QWidget *, const QString &suggested, const QString &) {
            m_suggested << suggested;
            return m_saveAnswer;
        });
    }

    void cleanup()
    {
        SaveFilePicker::setFunction({});
        m_engine.reset();
        m_home.reset();
    }

    void reportOfATwoDestinationJob()
    {
        const TransferJob job = runTwoDestinationJob();
        QCOMPARE(job.status, TransferStatus::completed);
        QVERIFY(JobRecordsFile::exists(job.id));

        TransferQueuePanel panel(*m_engine);
        panel.resize(520, 800);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ReportDialog *dialog = openReportFromHistory(panel);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        const QString shown = dialog->findChild<QTextBrowser *>(QStringLiteral("reportView"))->toPlainText();
        for (const QString &part : {job.source, job.destination, job.backupDestinations.first(), QStringLiteral("A002.MOV")})
            QVERIFY2(shown.contains(part), qPrintable(part));

        // The PDF, proposed beside the footage.
        const QString pdf = m_home->path(QStringLiteral("report.pdf"));
        QCOMPARE(saveWith(dialog, "savePdfButton", pdf), QStringLiteral("Saved to ") + pdf);
        QCOMPARE(QFileInfo(m_suggested.last()).absolutePath(), job.destination);
        QVERIFY(m_suggested.last().endsWith(QStringLiteral(".pdf")));
        QVERIFY(readFile(pdf).startsWith("%PDF"));

        // The CSV: a header, then one row per file and destination.
        const QString csv = m_home->path(QStringLiteral("report.csv"));
        QCOMPARE(saveWith(dialog, "saveCsvButton", csv), QStringLiteral("Saved to ") + csv);
        const QList<QByteArray> lines = readFile(csv).trimmed().split('\n');
        QVERIFY2(lines.first().startsWith("path,size,modified,destination,outcome,verified,xxh64"), lines.first());
        QCOMPARE(lines.size(), 1 + 3 * 2);
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(), [&](const QByteArray &line) {
                     return line.contains(job.backupDestinations.first().toUtf8());
                 }),
                 3);
        dialog->close();
    }

    void cancelledOrFailedSaves()
    {
        const TransferJob job = runTwoDestinationJob();
        ReportDialog dialog(job);
        dialog.show();
        QTRY_VERIFY(dialog.isLoaded());
        QCOMPARE(saveWith(&dialog, "savePdfButton", std::nullopt), QString());
        QCOMPARE(m_suggested.size(), 1);
        // A folder that is not there: said in the dialog, no file left behind.
        const QString nowhere = m_home->path(QStringLiteral("no/such/folder/report.csv"));
        const QString said = saveWith(&dialog, "saveCsvButton", nowhere);
        QVERIFY2(said.startsWith(QStringLiteral("Could not save ") + nowhere), qPrintable(said));
        QVERIFY(!QFileInfo::exists(nowhere));
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("saveCsvButton"))->isEnabled());
    }

    // A job that failed after copying and verifying some files offers the
    // report of those, as a finished one does.
    void failedJobWithVerifiedFilesOffersItsReport()
    {
        constexpr std::int64_t fileSize = 3 << 20;
        m_engine.reset();
        m_engine = std::make_unique<TransferEngine>(TransferEngine::Options{
            .hooks = {.afterChunk = [](std::int64_t copiedBytes) {
                if (copiedBytes > 2 * fileSize)
                    throw std::runtime_error("Input/output error");
            }}});
        QTRY_VERIFY(m_engine->isLoaded());
        m_engine->setDefaultVerifyCopies(true);
        const QString card = m_home->path(QStringLiteral("card"));
        for (int i = 0; i < 3; ++i)
            writeFile(card + QStringLiteral("/A00%1.MOV").arg(i), patternBytes(fileSize, i));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TRANSFER ERROR: "));
        const TransferJob failed = runToEnd(*m_engine, {.source = card, .destination = m_home->path(QStringLiteral("main"))});
        QCOMPARE(failed.status, TransferStatus::failed);
        QCOMPARE(failed.copiedFiles, 2);
        QCOMPARE(failed.verifiedFiles, 2);

        TransferQueuePanel panel(*m_engine);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(panel.findChild<HistoryHeader *>(), Qt::LeftButton);
        QVERIFY(menuTextsFor(panel, 0).contains(QStringLiteral("Report")));
        panel.historyList()->actionsMenu()->close();
        QTest::mouseClick(panel.findChild<HistoryHeader *>(), Qt::LeftButton);
        ReportDialog *dialog = openReportFromHistory(panel);
        QVERIFY(dialog);
        const QString shown = dialog->findChild<QTextBrowser *>(QStringLiteral("reportView"))->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("A000.MOV")) && shown.contains(QStringLiteral("A001.MOV")), qPrintable(shown));
        dialog->close();
    }

    void reportOfferedOnlyWithRecords()
    {
        const TransferJob done = runTwoDestinationJob();
        // A job that failed before its first file has no records, so no report.
        const TransferJob early = runToEnd(*m_engine, {.source = m_home->path(QStringLiteral("missing")),
                                                       .destination = m_home->path(QStringLiteral("out"))});
        QCOMPARE(early.status, TransferStatus::failed);
        TransferQueuePanel panel(*m_engine);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::mouseClick(panel.findChild<HistoryHeader *>(), Qt::LeftButton);
        const int doneRow = panel.historyModel()->rowOf(done.id);
        const int earlyRow = panel.historyModel()->rowOf(early.id);
        QVERIFY(menuTextsFor(panel, doneRow).contains(QStringLiteral("Report")));
        panel.historyList()->actionsMenu()->close();
        QVERIFY(!menuTextsFor(panel, earlyRow).contains(QStringLiteral("Report")));
        panel.historyList()->actionsMenu()->close();
        // Removed from the history, the job's records go with it.
        m_engine->removeJob(done.id);
        QTRY_VERIFY(!JobRecordsFile::exists(done.id)); // removed off the GUI thread
    }
};

QTEST_MAIN(TestReportDialog)
#include "tst_report_dialog.moc"
