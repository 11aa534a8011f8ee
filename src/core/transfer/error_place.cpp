/*
 * Adds the destination to a message and takes it off again, with suffixFor building the ending for
 * both, so a change to its form reaches the two together.
 */
#include "core/transfer/error_place.h"

namespace ErrorPlaces {

namespace {

QString suffixFor(const QString &destination)
{
    return QStringLiteral(" (on %1)").arg(destination);
}

} // namespace

QString messageFor(const QString &wording, const ErrorPlace &place, bool severalDestinations)
{
    if (!severalDestinations || place.destination.isEmpty())
        return wording;
    return wording + suffixFor(place.destination);
}

QString wordingOf(const QString &message, const ErrorPlace &place)
{
    if (place.destination.isEmpty())
        return message;
    const QString suffix = suffixFor(place.destination);
    // A message lacking the ending, as a single-destination job has, comes back whole.
    return message.endsWith(suffix) ? message.chopped(suffix.size()) : message;
}

} // namespace ErrorPlaces
