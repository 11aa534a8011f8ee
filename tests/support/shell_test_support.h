#pragma once

// Helpers shared by the shell's widget tests: the settings file in the
// temporary HOME each test sets, and preset records.

#include "core/presets/preset_store.h"
#include "core/presets/transfer_preset.h"
#include "core/io/app_paths.h"
#include "core/transfer/transfer_engine.h"
#include "gui/home/home_screen.h"
#include "gui/queue/transfer_queue_panel.h"
#include "gui/shell/app_shell.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace ShellTestSupport {

inline void writeSettingsFile(const QByteArray &text)
{
    QVERIFY(QDir().mkpath(AppPaths::appDataDir()));
    QFile file(AppPaths::settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline QByteArray settingsFileText()
{
    QFile file(AppPaths::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline TransferPreset preset(const QString &id, const QString &name)
{
    TransferPreset p;
    p.id = id;
    p.name = name;
    return p;
}

// The main window at 1500 x 950 with a queued job, a cancelled one in the
// open history and the settings panel open: every kind of control in view.
struct BusyShell
{
    PresetStore store;
    TransferEngine engine{TransferEngine::Options{.persistState = false}};
    std::unique_ptr<AppShell> shell;

    // Call from a test function: it checks as it goes.
    void open()
    {
        QTRY_VERIFY(store.isLoaded());
        engine.addJob({.source = QStringLiteral("/cards/A"), .destination = QStringLiteral("/archive/A")});
        engine.cancelJob(engine.addJob({.source = QStringLiteral("/cards/B"), .destination = QStringLiteral("/archive/B")}));
        shell = std::make_unique<AppShell>(store, engine, true);
        shell->resize(1500, 950);
        shell->show();
        QVERIFY(QTest::qWaitForWindowActive(shell.get()));
        QTRY_VERIFY(shell->settingsLoaded());
        QTest::mouseClick(shell->homeScreen()->queuePanel()->findChild<QWidget *>(QStringLiteral("historyHeader")),
                          Qt::LeftButton);
        shell->toggleSettings();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

} // namespace ShellTestSupport
