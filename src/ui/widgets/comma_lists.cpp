#include "ui/widgets/comma_lists.h"

// TEMPORARY local normalisation until the shared one lands.
namespace {
QStringList normalize(const QStringList &pieces, bool addDot)
{
    QStringList result;
    for (const QString &piece : pieces) {
        QString item = piece.trimmed().toLower();
        if (item.isEmpty())
            continue;
        if (addDot && !item.startsWith(QLatin1Char('.')))
            item.prepend(QLatin1Char('.'));
        if (!result.contains(item))
            result.append(item);
    }
    return result;
}
} // namespace

namespace CommaLists {

QStringList parseExtensions(const QString &text)
{
    return normalize(text.split(QLatin1Char(',')), true);
}

QStringList parseFolders(const QString &text)
{
    return normalize(text.split(QLatin1Char(',')), false);
}

} // namespace CommaLists
