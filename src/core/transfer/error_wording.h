#pragma once

#include <QString>

namespace ErrorWording {

// A short wording for a failed file operation, found by the first row of the
// wording table whose text the lower-cased error text contains (the path in
// it included); "Transfer error occurred" when no row matches.
QString prettyError(const QString &errorText);

inline const QString fallback = QStringLiteral("Transfer error occurred");

// What a failed job shows: the wording, or the error's own text when the
// wording would only be the fallback.
QString messageFor(const QString &errorText);

} // namespace ErrorWording
