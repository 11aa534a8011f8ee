#include "core/presets/comma_lists.h"

#include "core/transfer/transfer_paths.h"

namespace CommaLists {

QStringList parseExtensions(const QString &text)
{
    return TransferPaths::normalizeExts(text.split(QLatin1Char(',')));
}

QStringList parseFolders(const QString &text)
{
    return TransferPaths::normalizeFolders(text.split(QLatin1Char(',')));
}

} // namespace CommaLists
