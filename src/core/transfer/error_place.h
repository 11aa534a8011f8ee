#pragma once

#include <QString>

// Where a failed job met its failure, carried beside its errorMessage, whose
// wording stays as it always was (stored files and scripts read it).
struct ErrorPlace
{
    // The file being handled: a source file, or a file the job writes (a
    // checksum manifest). Empty when the failure concerned no one file.
    QString file;
    // The destination, as the job names it, the failure happened on; empty
    // when it happened on none (the source could not be read).
    QString destination;

    bool isEmpty() const { return file.isEmpty() && destination.isEmpty(); }
    bool operator==(const ErrorPlace &) const = default;
};

namespace ErrorPlaces {

// The errorMessage for `wording` met at `place`: a job of several
// destinations ends it with the one it happened on, "Drive is full (on
// /media/b)"; a job of one keeps the wording alone.
QString messageFor(const QString &wording, const ErrorPlace &place, bool severalDestinations);

// The wording again: `message` without the destination messageFor added.
QString wordingOf(const QString &message, const ErrorPlace &place);

} // namespace ErrorPlaces
