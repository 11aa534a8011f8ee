#include "core/io/app_paths.h"

#include <QDir>

namespace AppPaths {

QString joinPath(QString base, QString tail)
{
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base + tail;
}

QString appDataDir()
{
    const QByteArray home = qgetenv("HOME");
    const QString root = qEnvironmentVariableIsSet("HOME") ? QString::fromLocal8Bit(home) : QDir::currentPath();
    return joinPath(root, QStringLiteral("Library/Application Support/Tovanel"));
}

QString settingsFilePath() { return joinPath(appDataDir(), QStringLiteral("app_settings.json")); }
QString presetsFilePath() { return joinPath(appDataDir(), QStringLiteral("presets.json")); }
QString stateFilePath() { return joinPath(appDataDir(), QStringLiteral("transfer_state.json")); }

bool ensureAppDataDir()
{
    return QDir().mkpath(appDataDir());
}

} // namespace AppPaths
