/*
 * Hashes a listing of the files, not their contents. compute() walks the sources, drops the paths
 * isIgnored() names and gathers the rest in a map before hashing, because a directory walk has no
 * fixed order while the digest depends on it.
 */
#include "core/cards/card_fingerprint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

bool CardFingerprint::isIgnored(const QString &relativePath)
{
    static const QStringList windowsFolders{QStringLiteral("System Volume Information"),
                                            QStringLiteral("$RECYCLE.BIN")};
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The Windows folders count only as the first part, whereas a leading dot counts at any depth:
    // "DCIM/.thumbs/a.jpg" is ignored.
    if (!parts.isEmpty() && windowsFolders.contains(parts.first(), Qt::CaseInsensitive))
        return true;
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.startsWith(QLatin1Char('.')); });
}

std::optional<CardFingerprint> CardFingerprint::compute(const QString &root, const QStringList &sources)
{
    const QDir cardRoot(root);
    // Sorted by path, and each file once where sources overlap (the root and
    // a folder in it): size and modification time.
    QMap<QString, std::pair<std::int64_t, std::int64_t>> files;
    for (const QString &source : sources) {
        // One unreadable source voids the whole result, since a partial digest would look like
        // that of a card with fewer files.
        if (!QFileInfo(source).isDir() || !QFileInfo(source).isReadable())
            return std::nullopt;
        QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo file = it.fileInfo();
            // Relative to the root, so another mount point does not change the digest.
            const QString relative = cardRoot.relativeFilePath(file.filePath());
            if (!isIgnored(relative))
                files.insert(relative, {file.size(), file.lastModified().toSecsSinceEpoch()});
        }
    }

    CardFingerprint fingerprint;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const auto [size, modified] = it.value();
        // The tabs keep the numbers apart: size 12 with time 3 must not hash like size 1 with time
        // 23.
        hash.addData(QStringLiteral("%1\t%2\t%3\n").arg(it.key()).arg(size).arg(modified).toUtf8());
        ++fingerprint.fileCount;
        fingerprint.totalBytes += size;
    }
    fingerprint.digest = QString::fromLatin1(hash.result().toHex());
    return fingerprint;
}
