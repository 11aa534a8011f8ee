#include "gui/shell/application.h"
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
    // Before anything reads a file: an older installation's files move over.
    // This runs before the lock, whose file would make the data folder exist.
    DataFolderMigration::moveLegacyFiles();

    // One process per data folder: a second start hands its arguments to the
    // first, which comes to the front, and ends here.
    SingleInstance instance(AppPaths::appDataDir());
    switch (instance.claim(QApplication::arguments())) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        return 1;
    case SingleInstance::Claim::primary:
    case SingleInstance::Claim::unlocked:
        break;
    }
    Theme::apply(application);

    const bool launchedAtStartup = StartupOptions::launchedAtStartup(QApplication::arguments());
    const bool startMinimized = AppSettingsFile::readStartMinimizedSetting();

    Application app(QApplication::applicationDisplayName(), launchedAtStartup);
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&app] { app.showWindow(); });
    // Hidden in the tray when asked and there is a tray; the window otherwise.
    app.start(startMinimized);
    return application.exec();
}
