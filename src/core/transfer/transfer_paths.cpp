/*
 * Works on path texts and touches the disk only to read a modification time for the date layout.
 * Splitting starts from slashed(), directly or through basename(), so backslashes and slashes give
 * the same parts. passesFilters() decides whether a file is copied and
 * buildSortedDestinationPath() where it goes. The filter lists have to come through
 * normalizeExts() and normalizeFolders() first, because the filter compares lower-case text.
 */
#include "core/transfer/transfer_paths.h"

#include "core/io/app_paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

namespace TransferPaths {

namespace {

QString slashed(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Duplicates are looked for after trimming, lower-casing and adding the dot, so " MP4 ", "mp4" and
// ".mp4" end as one ".mp4". The set only answers "seen before"; the list keeps the order of first
// appearance.
QStringList normalized(const QStringList &entries, bool withDot)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &entry : entries) {
        QString value = entry.trimmed().toLower();
        if (value.isEmpty())
            continue;
        if (withDot && !value.startsWith(QLatin1Char('.')))
            value.prepend(QLatin1Char('.'));
        if (seen.contains(value))
            continue;
        seen.insert(value);
        result.append(value);
    }
    return result;
}

} // namespace

QString basename(const QString &path)
{
    const QString p = slashed(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString extension(const QString &path)
{
    const QString name = basename(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString basenameWithoutExt(const QString &path)
{
    const QString name = basename(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString dirname(const QString &path)
{
    const QString p = slashed(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? p.left(slash) : QString();
}

QString join(const QString &base, const QString &tail)
{
    return AppPaths::joinPath(base, tail);
}

QString relativePath(const QString &file, const QString &source)
{
    const QString f = slashed(file);
    const QString s = slashed(source);
    if (!f.startsWith(s))
        return basename(f);
    QString rest = f.mid(s.size());
    // The source may or may not end with "/": "/card" and "/card/" both turn "/card/DCIM/a.mov"
    // into "DCIM/a.mov".
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest;
}

QStringList normalizeExts(const QStringList &entries) { return normalized(entries, true); }

QStringList normalizeFolders(const QStringList &entries) { return normalized(entries, false); }

// An empty list switches its filter off. With a non-empty extension list made by normalizeExts(),
// a file without an extension is left out, because "" is not in the list.
bool passesFilters(const TransferJob &job, const QString &file)
{
    const QStringList parts = relativePath(file, job.source).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!job.excludeFolders.isEmpty() && parts.size() >= 2) {
        // Stops before the last part, which is the file's own name: a file called "cache" is not
        // dropped by an excluded folder "cache", but "a/cache/b.mov" is.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            if (job.excludeFolders.contains(parts[i].toLower()))
                return false;
        }
    }
    if (!job.includeExtensions.isEmpty() && !job.includeExtensions.contains(extension(file).toLower()))
        return false;
    return true;
}

QString buildSortedDestinationPath(const TransferJob &job, const QString &file)
{
    const QString name = basename(file);
    switch (job.sortMode) {
    case SortMode::none:
        break;
    case SortMode::byDate:
        return join(join(job.destination, dateFolderForFile(file)), name);
    case SortMode::byFolder:
        return join(join(job.destination, fileTypeFolderName(file)), name);
    case SortMode::mirror:
        return join(job.destination, relativePath(file, job.source));
    }
    return join(job.destination, name);
}

QString dateFolderForFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("Unknown Date");
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime).toLocalTime();
    if (!modified.isValid())
        return QStringLiteral("Unknown Date");
    const QDate date = modified.date();
    // Month and day are padded to two digits, so 7 March 2024 gives "2024-03-07" and the folders
    // sort by date as plain text.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString fileTypeFolderName(const QString &path)
{
    QString ext = extension(path).trimmed().toLower();
    if (ext.isEmpty())
        return QStringLiteral("NO_EXTENSION");
    ext.remove(0, 1);
    return ext.toUpper();
}

} // namespace TransferPaths
