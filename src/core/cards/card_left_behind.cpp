#include "core/cards/card_left_behind.h"

#include "core/cards/card_fingerprint.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// The files below `relative` that count; a folder that cannot be read
// counts as one.
std::int64_t filesBelow(const QDir &root, const QString &relative)
{
    QDir folder(root.filePath(relative));
    if (!folder.isReadable())
        return 1;
    std::int64_t count = 0;
    for (const QFileInfo &entry : folder.entryInfoList(everything)) {
        const QString path = joined(relative, entry.fileName());
        if (CardFingerprint::isIgnored(path))
            continue;
        count += entry.isDir() && !entry.isSymLink() ? filesBelow(root, path) : 1;
    }
    return count;
}

void walk(const QDir &root, const QString &relative, const QStringList &sources, CardLeftBehind &left)
{
    QDir folder(relative.isEmpty() ? root.path() : root.filePath(relative));
    if (!folder.isReadable()) {
        left.fileCount += 1;
        left.places.append(relative);
        return;
    }
    for (const QFileInfo &entry : folder.entryInfoList(everything)) {
        const QString path = joined(relative, entry.fileName());
        if (CardFingerprint::isIgnored(path) || sources.contains(path))
            continue;
        const bool holdsSource = std::any_of(sources.cbegin(), sources.cend(), [&](const QString &source) {
            return source.startsWith(path + QLatin1Char('/'));
        });
        const bool folderEntry = entry.isDir() && !entry.isSymLink();
        if (folderEntry && holdsSource) {
            walk(root, path, sources, left);
            continue;
        }
        const std::int64_t count = folderEntry ? filesBelow(root, path) : 1;
        if (count == 0)
            continue;
        left.fileCount += count;
        left.places.append(path);
    }
}

} // namespace

CardLeftBehind CardLeftBehind::find(const QString &root, const QStringList &sources)
{
    const QDir cardRoot(root);
    QStringList relative;
    for (const QString &source : sources) {
        const QString path = QDir::cleanPath(cardRoot.relativeFilePath(source));
        if (path == QLatin1String("."))
            return {}; // the whole card
        relative.append(path);
    }
    CardLeftBehind left;
    walk(cardRoot, {}, relative, left);
    return left;
}
