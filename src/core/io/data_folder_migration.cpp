#include "core/io/data_folder_migration.h"

#include "core/io/app_paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace DataFolderMigration {

namespace {

bool copyFlushed(const QString &from, const QString &to, QString &error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(from, source.errorString());
        return false;
    }
    QSaveFile target(to); // written beside, flushed, then renamed into place
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.commit()) {
        error = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    return true;
}

// Makes a rename inside `folder` durable before the old files go.
void flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Result moveLegacyFiles(const QString &legacyFolder, const QString &dataFolder)
{
    Result result;
    const QDir legacy(legacyFolder);
    if (legacyFolder.isEmpty() || !legacy.exists() || QFileInfo::exists(dataFolder))
        return result;
    const QStringList names = legacy.entryList(QDir::Files | QDir::Hidden);
    if (names.isEmpty())
        return result;
    // Made under a temporary name and renamed when complete, so a data folder
    // that exists always holds every file.
    const QString staging = dataFolder + QStringLiteral(".moving");
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) {
        result.error = QStringLiteral("%1: cannot create the folder").arg(staging);
        return result;
    }
    for (const QString &name : names) {
        if (!copyFlushed(legacy.filePath(name), QDir(staging).filePath(name), result.error))
            return result;
    }
    if (!QDir().rename(staging, dataFolder)) {
        result.error = QStringLiteral("%1: cannot rename to %2").arg(staging, dataFolder);
        return result;
    }
    flushFolder(QFileInfo(dataFolder).absolutePath());
    for (const QString &name : names) {
        QFile::remove(legacy.filePath(name));
        result.movedFiles.append(name);
    }
    QDir().rmdir(legacyFolder); // only when nothing else was left in it
    return result;
}

Result moveLegacyFiles()
{
    return moveLegacyFiles(AppPaths::legacyAppDataDir(), AppPaths::appDataDir());
}

} // namespace DataFolderMigration
