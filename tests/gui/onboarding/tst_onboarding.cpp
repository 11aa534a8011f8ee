/*
 * Drives the onboarding dialog alone and through the real app shell, checking page content,
 * navigation, closing and the "seen" flag on disk. The page tests build a bare dialog, click its
 * buttons by object name and read its labels back. The shell tests go through a first-frame
 * sequence that may open the dialog, then finish or skip it and read the settings file. Each test
 * gets its own temporary data folder, so what one shell saves is seen by later shells of the same
 * test but not by other tests. Pending saves have to be waited for before the file is read.
 */
#include "gui/shell/app_shell.h"
#include "core/io/app_paths.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/settings/settings_panel.h"
#include "gui/onboarding/onboarding_dialog.h"
#include "support/shell_test_support.h"
#include "support/temp_data_folder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Searches the whole child tree by object name and gives null when nothing matches. Callers use
// the result unchecked, so renaming a button in the dialog breaks these tests.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

QString text(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Hidden labels are found too, and the order is that of the child tree. Page 3 therefore passes
// only if exactly two labels carry this name, in the expected order.
QStringList bulletTexts(QWidget *dialog)
{
    QStringList texts;
    for (auto *label : dialog->findChildren<QLabel *>(QStringLiteral("bulletText")))
        texts << label->text();
    return texts;
}

bool seenInFile()
{
    // Reads the saved text rather than the shell's in-memory settings. Text that does not parse
    // gives an empty object, whose missing key is not equal to true, so the answer is false. A
    // string "true" or a number 1 would not count either.
    const QJsonObject file = QJsonDocument::fromJson(ShellTestSupport::settingsFileText()).object();
    return file.value("hasSeenOnboarding") == QJsonValue(true);
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TempDataFolder> m_home;

    // Runs a shell to the end of its first-frame sequence; answers whether
    // the onboarding opened by itself.
    bool onboardingOpensAtStart(bool launchedAtStartup)
    {
        // The shell is given the store and the engine, so they are declared first and destroyed
        // after it.
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, launchedAtStartup);
        // The spy has to exist before show(), or an early signal would be missed.
        QSignalSpy done(&shell, &AppShell::firstFrameSequenceDone);
        shell.show();
        if (!done.wait(5000))
            return false;
        return shell.onboardingDialog() != nullptr;
    }

private slots:
    // QtTest runs this before each test function and before each data row, so every row of pages()
    // also starts with a new folder.
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
    }

    void pages_data()
    {
        // "page" counts from 0 as currentPage() does, while the step line counts from 1: page 2
        // reads "Step 3 of 3".
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("bullets");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("main");
        QTest::newRow("1") << 0 << "Welcome to Tovanel"
                           << "Tovanel helps creators copy footage, photos, and project files quickly and safely."
                           << QStringList{"Queue-based transfers", "Duplicate handling", "Cleaner imports for creator workflows"}
                           << "Step 1 of 3" << false << "Next";
        QTest::newRow("2") << 1 << "How Tovanel works"
                           << "Start a transfer in a few simple steps and let Tovanel handle the rest."
                           << QStringList{"Choose a source folder or SD card", "Choose a destination", "Start now or add it to the queue"}
                           << "Step 2 of 3" << true << "Next";
        QTest::newRow("3") << 2 << "Power features"
                           << "Advanced tools are built in when you need more speed, safety, and automation."
                           << QStringList{"Verified copy for safer transfers", "SD card automation and presets"}
                           << "Step 3 of 3" << true << "Get started";
    }

    void pages()
    {
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QStringList, bullets);
        QFETCH(QString, step);
        QFETCH(bool, back);
        QFETCH(QString, main);
        OnboardingDialog dialog;
        dialog.show();
        // A new dialog starts on page 0, so the index equals the number of clicks: none for row
        // "1", two for row "3".
        for (int i = 0; i < page; ++i)
            QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton);
        QCOMPARE(dialog.currentPage(), page);
        QCOMPARE(text(&dialog, "pageTitle"), title);
        QCOMPARE(text(&dialog, "pageBody"), body);
        QCOMPARE(bulletTexts(&dialog), bullets);
        QCOMPARE(text(&dialog, "stepLine"), step);
        // isVisible() is false for any child of a hidden window, which is why the dialog is shown
        // first. The Back button exists on page 0 too, merely hidden, so its text can still be
        // compared there.
        QCOMPARE(button(&dialog, "backButton")->isVisible(), back);
        QCOMPARE(button(&dialog, "backButton")->text(), QStringLiteral("Back"));
        QVERIFY(button(&dialog, "skipButton")->isVisible());
        QCOMPARE(button(&dialog, "skipButton")->text(), QStringLiteral("Skip"));
        QCOMPARE(button(&dialog, "nextButton")->text(), main);
        // Compared for each row, so the width must stay the same whatever the page holds.
        QCOMPARE(dialog.width(), 560);
    }

    void backFromLastPage()
    {
        OnboardingDialog dialog;
        dialog.show();
        QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton);
        QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton);
        // Confirms the last page was reached, so the later "Next" proves that going back restores
        // the caption.
        QCOMPARE(button(&dialog, "nextButton")->text(), QStringLiteral("Get started"));
        QTest::mouseClick(button(&dialog, "backButton"), Qt::LeftButton);
        QCOMPARE(dialog.currentPage(), 1);
        QCOMPARE(text(&dialog, "stepLine"), QStringLiteral("Step 2 of 3"));
        QCOMPARE(button(&dialog, "nextButton")->text(), QStringLiteral("Next"));
    }

    void onlySkipOrGetStartedCloseIt()
    {
        OnboardingDialog dialog;
        QSignalSpy completed(&dialog, &OnboardingDialog::completed);
        dialog.open();
        QVERIFY(dialog.isModal());
        QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton);
        // Escape, a dismissal by the system, and a click beside the dialog
        // all leave it open on the same page.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // A plain QDialog closes on reject(); this one must ignore it, without emitting
        // completed().
        dialog.reject();
        // The dialog has no parent here, so the click goes to the dialog itself, at a point 20
        // pixels above and left of its corner.
        QTest::mouseClick(dialog.parentWidget() ? dialog.parentWidget() : &dialog, Qt::LeftButton, {}, QPoint(-20, -20));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.currentPage(), 1);
        QCOMPARE(completed.size(), 0);

        // The first click moves from page 1 to page 2, the second finishes.
        QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton);
        QTest::mouseClick(button(&dialog, "nextButton"), Qt::LeftButton); // Get started
        QCOMPARE(completed.size(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void firstRunOpensItUntilSkipped()
    {
        // "--startup" with no settings file: nothing opens.
        QVERIFY(!onboardingOpensAtStart(true));
        // The next ordinary start opens it.
        {
            PresetStore store;
            TransferEngine engine(TransferEngine::Options{.persistState = false});
            AppShell shell(store, engine, false);
            shell.show();
            // The dialog opens from the event loop some time after show(), so the check is
            // retried.
            QTRY_VERIFY(shell.onboardingDialog() && shell.onboardingDialog()->isVisible());
            OnboardingDialog *dialog = shell.onboardingDialog();
            QCOMPARE(dialog->currentPage(), 0);
            QTest::mouseClick(button(dialog, "skipButton"), Qt::LeftButton);
            QTRY_VERIFY(!shell.onboardingDialog());
            QVERIFY(shell.settings().hasSeenOnboarding);
            // The flag is already set in memory, but the file is compared only once the save has
            // finished.
            shell.waitForPendingSaves();
            QVERIFY(seenInFile());
        }
        // Never again by itself.
        QVERIFY(!onboardingOpensAtStart(false));
    }

    void reopenedTutorialStartsOnPageOneAndRecordsAgain()
    {
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, false);
        shell.show();
        QTRY_VERIFY(shell.onboardingDialog());
        // Three clicks go from page 0 to 1, to 2, and then finish.
        QTest::mouseClick(button(shell.onboardingDialog(), "nextButton"), Qt::LeftButton);
        QTest::mouseClick(button(shell.onboardingDialog(), "nextButton"), Qt::LeftButton);
        QTest::mouseClick(button(shell.onboardingDialog(), "nextButton"), Qt::LeftButton);
        QTRY_VERIFY(!shell.onboardingDialog());
        shell.waitForPendingSaves();
        QVERIFY(seenInFile());

        // The file is rewritten when it is finished again.
        QVERIFY(QFile::remove(AppPaths::settingsFilePath()));
        QTest::mouseClick(shell.settingsPanel()->findChild<QPushButton *>("showWelcomeTutorialButton"), Qt::LeftButton);
        // Checked without retrying: the click must open the dialog before it returns. The page
        // must be 0 although the earlier run ended on page 2.
        QVERIFY(shell.onboardingDialog());
        QCOMPARE(shell.onboardingDialog()->currentPage(), 0);
        QTest::mouseClick(button(shell.onboardingDialog(), "skipButton"), Qt::LeftButton);
        shell.waitForPendingSaves();
        QVERIFY(seenInFile());
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
