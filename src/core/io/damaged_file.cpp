/*
 * Moves a file or folder that can't be used out of the way with one rename inside its own folder,
 * then trims the earlier copies. keepAside picks a name nothing occupies and renames to it; a
 * failed rename returns its message and deletes nothing. File system failures travel through error
 * codes here instead of exceptions.
 */
#include "core/io/damaged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace DamagedFile {

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool existsAsAnything(const QString &path)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link still counts as a taken
    // name.
    return std::filesystem::exists(std::filesystem::symlink_status(nativePath(path), error));
}

QString freeName(const QDir &folder, const QString &fileName, const QDateTime &now)
{
    const QString base = fileName + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = base;
    for (int n = 2; existsAsAnything(folder.filePath(name)); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// The names sort in the order they were made: the stamp is fixed-width and a
// "-n" suffix sorts after the plain stamp of the same second.
void removeOlderCopies(const QDir &folder, const QString &fileName)
{
    // Folders and hidden entries are listed too, because keepAside may have renamed either.
    QStringList copies = folder.entryList({fileName + QStringLiteral(".damaged-*")},
                                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::NoSort);
    std::sort(copies.begin(), copies.end());
    // With seven copies and copiesKept at 5, the first two in sort order go. A removal that fails
    // is ignored, and the loop still ends because takeFirst has already shortened the list.
    while (copies.size() > copiesKept) {
        const QString oldest = folder.filePath(copies.takeFirst());
        std::error_code error;
        std::filesystem::remove_all(nativePath(oldest), error);
    }
}

} // namespace

KeptAside keepAside(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    KeptAside result;
    result.fileName = info.fileName();
    const QString name = freeName(folder, result.fileName, now);
    std::error_code error;
    std::filesystem::rename(nativePath(path), nativePath(folder.filePath(name)), error);
    if (error) {
        result.error = QString::fromStdString(error.message());
        return result;
    }
    result.keptAsName = name;
    // Runs after the rename, so the new copy counts towards copiesKept.
    removeOlderCopies(folder, result.fileName);
    return result;
}

} // namespace DamagedFile
