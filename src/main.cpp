#include "gui/shell/application.h"
#include "gui/shell/data_file_notices.h"
#include "gui/shell/single_instance.h"
#include "gui/shell/startup_options.h"
#include "core/io/app_paths.h"
#include "core/io/data_folder_migration.h"
#include "core/settings/app_settings.h"
#include "gui/style/theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovanel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovanel"));
    // The desktop entry's name: the desktop finds Tovanel's icon and groups
    // its windows and notifications by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovanel.Tovanel"));
    // Closing the window decides by itself whether Tovanel ends (a job may go
    // on in the tray); a dialog closing over a hidden window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // One process per data folder: a second start hands its arguments to the
    // first, which comes to the front, and ends here.
    SingleInstance instance(AppPaths::appDataDir());
    const SingleInstance::Claim claim = instance.claim(QApplication::arguments());
    switch (claim) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        return 1;
    case SingleInstance::Claim::primary:
    case SingleInstance::Claim::unlocked:
        break;
    }
    // Under the lock, before anything reads a file: an older installation's
    // files move over, by one process only. Without the lock nothing moves.
    const QString dataFolder = AppPaths::appDataDir();
    const DataFolderMigration::Result moved = claim == SingleInstance::Claim::primary
        ? DataFolderMigration::moveLegacyFiles()
        : DataFolderMigration::Result{{}, {}, DataFolderMigration::folderInUse()};
    if (moved.dataFolder != dataFolder)
        AppPaths::useDataFolder(moved.dataFolder);
    Theme::apply(application);

    const bool launchedAtStartup = StartupOptions::launchedAtStartup(QApplication::arguments());
    const bool startMinimized = AppSettingsFile::readStartMinimizedSetting();

    Application app(QApplication::applicationDisplayName(), launchedAtStartup);
    if (!moved.error.isEmpty())
        app.window().dataFileNotices()->tellFolderNotMoved(moved.dataFolder, dataFolder, moved.error);
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&app] { app.showWindow(); });
    // Hidden in the tray when asked and there is a tray; the window otherwise.
    app.start(startMinimized);
    return application.exec();
}
