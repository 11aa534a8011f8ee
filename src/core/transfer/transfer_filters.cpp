/*
 * Cleans a job's filter lists and tests file paths against them; the test lower-cases only the
 * path's parts, so it relies on lists that went through the normalizers.
 */
#include "core/transfer/transfer_filters.h"

#include "core/transfer/destination_layout.h"

#include <QSet>

namespace TransferFilters {

namespace {

QStringList normalized(const QStringList &entries, bool withDot)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &entry : entries) {
        QString value = entry.trimmed().toLower();
        if (value.isEmpty())
            continue;
        // The dot goes in before the duplicate check, so "JPG" and ".jpg" both become ".jpg" and
        // only the first is kept.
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

QStringList normalizeExts(const QStringList &entries) { return normalized(entries, true); }

QStringList normalizeFolders(const QStringList &entries) { return normalized(entries, false); }

bool passes(const QStringList &includeExtensions, const QStringList &excludeFolders, const QByteArray &relative)
{
    const QList<QByteArray> parts = relative.split('/');
    if (!excludeFolders.isEmpty()) {
        // Stops before the last part, the file name: for "DCIM/100/a.jpg" only "DCIM" and "100"
        // are compared.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            if (!parts[i].isEmpty() && excludeFolders.contains(QString::fromUtf8(parts[i]).toLower()))
                return false;
        }
    }
    if (!includeExtensions.isEmpty()) {
        const QByteArray ext = DestinationLayout::extension(parts.last());
        // Once extensions are listed, a file without one is rejected.
        if (ext.isEmpty() || !includeExtensions.contains(QString::fromUtf8(ext).toLower()))
            return false;
    }
    return true;
}

} // namespace TransferFilters
