/*
 * Tests the shell as the meeting point of settings, presets and the transfer engine. A store and
 * an engine are made first and the shell on top of them; showing the window starts the loading of
 * settings, which settingsLoaded() reports. From then on a change goes from the store or from a
 * signal of the home screen through the shell to the values on the screen and the engine's
 * default. Closing the window and opening or closing the settings panel are checked here too.
 */
#include "gui/shell/app_shell.h"
#include "gui/home/home_screen.h"
#include "gui/settings/settings_panel.h"
#include "gui/card/transfer_card.h"
#include "core/io/app_paths.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"

#include "gui/widgets/confirmation.h"

#include <QAbstractButton>
#include <QSemaphore>
#include <QtTest>

#include "support/shell_test_support.h"
#include "support/temp_data_folder.h"

using namespace ShellTestSupport;


class TestAppShell : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TempDataFolder> m_home;

private slots:
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
    }

    void rememberedPresetName_data()
    {
        QTest::addColumn<QString>("id"); // empty: none
        QTest::addColumn<QString>("name"); // empty: none
        QTest::newRow("none remembered") << QString() << QString();
        QTest::newRow("found") << QStringLiteral("b") << QStringLiteral("Card B");
        QTest::newRow("first of two with that id") << QStringLiteral("a") << QStringLiteral("Card A");
        QTest::newRow("no preset has it") << QStringLiteral("gone") << QString();
    }

    // The lookup is static, so no window is needed. It goes through the list from the front: id a
    // matches the first and the third preset and gives Card A, while gone matches none and gives
    // no value, not an empty name.
    void rememberedPresetName()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        const QList<TransferPreset> presets{preset("a", "Card A"), preset("b", "Card B"), preset("a", "Second A")};
        const auto result = AppShell::rememberedPresetName(presets, id.isEmpty() ? std::nullopt : std::optional(id));
        QCOMPARE(result.has_value(), !name.isEmpty());
        if (result)
            QCOMPARE(*result, name);
    }

    // Closing the window (no tray) while a job copies asks first, says the
    // job resumes at the next start, and keeping it keeps the window open.
    void closingWhileCopyingAsks()
    {
        QVERIFY(QDir().mkpath(m_home->path("card")));
        QFile file(m_home->path("card/A001.mov"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
        file.close();
        // The two semaphores hold the job still in the middle. The hook releases copying to say it
        // was reached and then blocks on release until the test lets it go; this works only if the
        // hook runs off the GUI thread. They are declared before the engine so that they outlive
        // the hook, which captures them by reference.
        QSemaphore copying;
        QSemaphore release;
        TransferEngine engine(TransferEngine::Options{.persistState = false, .hooks = {.beforeCopying = [&] {
                                                          copying.release();
                                                          release.acquire();
                                                      }}});
        PresetStore store;
        AppShell shell(store, engine, true);
        shell.show();
        QTRY_VERIFY(shell.settingsLoaded());
        QList<Confirmation::Question> asked;
        // Stands in for the dialog: it records the question and answers no, which means keep
        // running.
        Confirmation::setFunction([&](QWidget *, const Confirmation::Question &question) {
            asked.append(question);
            return false;
        });
        QVERIFY(shell.mayQuit()); // nothing runs: no question
        QVERIFY(asked.isEmpty());

        engine.addJob({.source = m_home->path("card"), .destination = m_home->path("out"), .startNow = true});
        // Waits until the hook has been entered, for at most 10 seconds. From here to
        // release.release() the job cannot finish, so closing surely meets a running copy.
        QVERIFY(copying.tryAcquire(1, 10000));
        QTRY_COMPARE(engine.jobs().first().status, TransferStatus::running);
        // close() returns false when the window refuses to close. The single question shows that
        // mayQuit() added none while nothing was running.
        QVERIFY(!shell.close());
        QVERIFY(shell.isVisible());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Quit while copying?"));
        QVERIFY2(asked.first().text.contains(QStringLiteral("the next time Tovanel starts")),
                 qPrintable(asked.first().text));
        QCOMPARE(asked.first().keepText, QStringLiteral("Keep running"));
        // The function captures the local list by reference, so it is taken out before the list
        // goes away. The job is then let go, as a blocked hook would keep it from ending.
        Confirmation::setFunction({});
        release.release();
        QTRY_COMPARE(engine.jobs().first().status, TransferStatus::completed);
    }

    // The file holds values that differ from the defaults, so a load that comes too early would
    // show at once. qWait(0) lets pending events run without a shown window, and still nothing may
    // have been read.
    void loadsSettingsAfterFirstFrame()
    {
        writeSettingsFile(R"({"rememberSdPreset":true,"sdAutoStartNextTime":false,"sdImportFullCard":true,)"
                          R"("sdPreferredPresetId":"sd-1","startMinimizedToTray":true,"hasSeenOnboarding":true})");
        PresetStore store;
        store.addPreset(preset("sd-1", "Card A"));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, false);
        // Nothing is read before the window has drawn.
        QTest::qWait(0);
        QVERIFY(!shell.settingsLoaded());
        QVERIFY(!shell.homeScreen()->values().settings.rememberSdPreset);

        shell.show();
        QTRY_VERIFY(shell.settingsLoaded());
        const ShellValues values = shell.homeScreen()->values();
        QVERIFY(values.settings.rememberSdPreset);
        QVERIFY(!values.settings.sdAutoStartNextTime);
        QVERIFY(values.settings.sdImportFullCard);
        QVERIFY(values.settings.startMinimizedToTray);
        // This comes from the autostart entry and not from the file, and there is no entry here.
        // verifiedCopy is not in the file either, so it keeps its default.
        QVERIFY(!values.settings.launchOnStartup);
        QVERIFY(!values.settings.verifiedCopy);
        QVERIFY(!values.showSettings);
        // The file stores only the id; the name is looked up in the store, which got sd-1 before
        // the load.
        QCOMPARE(values.settings.rememberedPresetName, std::optional<QString>(QStringLiteral("Card A")));
        QCOMPARE(values.defaultDuplicateAction, DuplicateAction::rename);
        QCOMPARE(values.defaultSortMode, SortMode::none);
        QVERIFY(shell.settings().hasSeenOnboarding);
    }

    // The array is valid JSON but not an object, and the last row does not parse at all. Both must
    // end as if there were no file.
    void missingOrDamagedFileKeepsDefaults_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("array") << QByteArray("[true]");
        QTest::newRow("not JSON") << QByteArray("{nope");
    }

    void missingOrDamagedFileKeepsDefaults()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeSettingsFile(content);
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, true);
        shell.show();
        QTRY_VERIFY(shell.settingsLoaded());
        QCOMPARE(shell.settings(), AppSettings{});
    }

    void rememberedNameFollowsTheStore()
    {
        writeSettingsFile(R"({"rememberSdPreset":true,"sdPreferredPresetId":"sd-1","hasSeenOnboarding":true})");
        PresetStore store;
        store.addPreset(preset("sd-1", "Card A"));
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, false);
        shell.show();
        QTRY_VERIFY(shell.settingsLoaded());
        QCOMPARE(shell.homeScreen()->values().settings.rememberedPresetName, std::optional<QString>(QStringLiteral("Card A")));

        // The same id gets a new name. The screen is compared without waiting, so the shell has to
        // react to the store within the call.
        store.updatePreset(preset("sd-1", "Card B"));
        QCOMPARE(shell.homeScreen()->values().settings.rememberedPresetName, std::optional<QString>(QStringLiteral("Card B")));
        store.deletePreset(QStringLiteral("sd-1"));
        QCOMPARE(shell.homeScreen()->values().settings.rememberedPresetName, std::nullopt);
        // The id itself stays: only the name is gone.
        QCOMPARE(shell.settings().sdPreferredPresetId, std::optional<QString>(QStringLiteral("sd-1")));
    }

    void engineDefaultFollowsVerifiedCopyAtEveryRedraw()
    {
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, true);
        QVERIFY(!engine.defaultVerifyCopies());
        // Something else set the engine's default; the shell's next redraw
        // puts its own (off) value back.
        engine.setDefaultVerifyCopies(true);
        store.addPreset(preset("x", "X"));
        QVERIFY(!engine.defaultVerifyCopies());
    }

    void verifiedCopyIsRememberedAndDrivesTheEngine()
    {
        writeSettingsFile(R"({"hasSeenOnboarding":true,"verifiedCopy":true})");
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        {
            // The block ends the first shell before the second is built, so the second can learn
            // the setting from the file alone.
            AppShell shell(store, engine, false);
            shell.show();
            QTRY_VERIFY(shell.settingsLoaded());
            QVERIFY(shell.verifiedCopy());
            QVERIFY(engine.defaultVerifyCopies());
            // The card's switch is the same setting as the panel's.
            emit shell.homeScreen()->transferCard()->verifiedCopyChangeRequested(false);
            QVERIFY(!shell.verifiedCopy());
            QVERIFY(!engine.defaultVerifyCopies());
            shell.waitForPendingSaves();
        }
        QVERIFY(settingsFileText().contains(R"("verifiedCopy":false)"));
        AppShell again(store, engine, false);
        again.show();
        QTRY_VERIFY(again.settingsLoaded());
        QVERIFY(!again.verifiedCopy());
    }

    void settingsPanelTogglesAndCloses()
    {
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        AppShell shell(store, engine, true);
        shell.resize(1200, 800);
        shell.show();
        // Keyboard focus exists only in an active window. The Escape part below asks for the focus
        // widget, which would be null otherwise.
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        SettingsPanel *panel = shell.homeScreen()->settingsPanel();
        QVERIFY(!shell.showSettings());
        QVERIFY(!panel->isVisible());

        shell.toggleSettings();
        QVERIFY(shell.showSettings());
        QVERIFY(panel->isVisible());

        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!shell.showSettings());
        QVERIFY(!panel->isVisible());

        // The card's settings button toggles: it opens and closes the panel.
        emit shell.homeScreen()->transferCard()->openSettingsRequested();
        QVERIFY(panel->isVisible());
        emit shell.homeScreen()->transferCard()->openSettingsRequested();
        QVERIFY(!panel->isVisible());

        // Escape closes it, wherever the focus is; while it is closed,
        // Escape changes nothing.
        shell.toggleSettings();
        QVERIFY(panel->isVisible());
        shell.homeScreen()->transferCard()->findChild<QWidget *>(QStringLiteral("sourceTile"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shell.showSettings());
        QVERIFY(!panel->isVisible());
        // Escape closes and does not toggle: were it bound to toggleSettings(), this second press
        // would open the panel again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shell.showSettings());
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
