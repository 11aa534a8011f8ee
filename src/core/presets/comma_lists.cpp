/*
 * Cuts the text at commas only and leaves all clean-up of the pieces, empty ones included, to
 * TransferFilters.
 */
#include "core/presets/comma_lists.h"

#include "core/transfer/transfer_filters.h"

namespace CommaLists {

QStringList parseExtensions(const QString &text)
{
    return TransferFilters::normalizeExts(text.split(QLatin1Char(',')));
}

QStringList parseFolders(const QString &text)
{
    return TransferFilters::normalizeFolders(text.split(QLatin1Char(',')));
}

} // namespace CommaLists
