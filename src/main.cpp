#include "gui/shell/my_app.h"
#include "gui/shell/startup_options.h"
#include "core/io/data_folder_migration.h"
#include "core/settings/app_settings.h"
#include "gui/style/theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovanel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovanel"));
    QApplication::setQuitOnLastWindowClosed(true);
    Theme::apply(application);
    // Before anything reads a file: an older installation's files move over.
    DataFolderMigration::moveLegacyFiles();

    const bool launchedAtStartup = StartupOptions::launchedAtStartup(QApplication::arguments());
    // Read for completeness: a hidden start is not offered, so every start
    // shows the window whatever the setting says.
    [[maybe_unused]] const bool startMinimized = AppSettingsFile::readStartMinimizedSetting();

    MyApp app(QApplication::applicationDisplayName(), launchedAtStartup);
    app.showWindow();
    return application.exec();
}
