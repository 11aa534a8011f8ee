#include "core/io/app_paths.h"

#include <QDir>
#include <QMutex>

namespace AppPaths {

namespace {

const QString folderName = QStringLiteral("Tovanel");

// Written once at start; read by every thread that opens a data file.
QMutex chosenFolderMutex;
QString chosenFolder;

QString homeFolder()
{
    return qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME") : QDir::currentPath();
}

QString macDataDir()
{
    return joinPath(homeFolder(), QStringLiteral("Library/Application Support/") + folderName);
}

} // namespace

QString joinPath(QString base, QString tail)
{
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base + tail;
}

void useDataFolder(const QString &folder)
{
    QMutexLocker lock(&chosenFolderMutex);
    chosenFolder = folder;
}

QString appDataDir()
{
    {
        QMutexLocker lock(&chosenFolderMutex);
        if (!chosenFolder.isEmpty())
            return chosenFolder;
    }
    const QString overridden = qEnvironmentVariable("TOVANEL_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
#ifdef Q_OS_MACOS
    return macDataDir();
#else
    // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    const QString xdgData = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QDir::isAbsolutePath(xdgData) ? xdgData : joinPath(homeFolder(), QStringLiteral(".local/share"));
    return joinPath(base, folderName);
#endif
}

QString legacyAppDataDir()
{
    if (!qEnvironmentVariable("TOVANEL_DATA_DIR").isEmpty())
        return {};
    const QString legacy = macDataDir();
    return legacy == appDataDir() ? QString() : legacy;
}

QString settingsFilePath() { return joinPath(appDataDir(), QStringLiteral("app_settings.json")); }
QString presetsFilePath() { return joinPath(appDataDir(), QStringLiteral("presets.json")); }
QString stateFilePath() { return joinPath(appDataDir(), QStringLiteral("transfer_state.json")); }

QString lockFileName() { return QStringLiteral("tovanel.lock"); }

bool ensureAppDataDir()
{
    return QDir().mkpath(appDataDir());
}

} // namespace AppPaths
