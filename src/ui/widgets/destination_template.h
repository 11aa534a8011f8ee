#pragma once

#include "models/sort_mode.h"

#include <QDateTime>
#include <QString>

// Pure text functions that turn preset data into destination paths and labels.
namespace DestinationTemplate {

// Replaces {YYYY}, {MM}, {DD}, {DATE} and, last, {SOURCE_NAME} in `pattern`.
// All date tokens come from the one instant `now`; inserting the source name
// last keeps a folder literally called "{DATE}" from being expanded. Neither
// trims nor touches separators.
QString renderTemplate(const QString &pattern, const QString &sourcePath, const QDateTime &now);
QString renderTemplate(const QString &pattern, const QString &sourcePath); // at the current local time

// The last non-empty segment of `path` (either slash counts); `path` itself
// when it has none, so "/" stays "/".
QString basename(const QString &path);

// "byDate" -> "By Date": a space between a lower-case and an upper-case
// letter, first character upper-cased.
QString prettyEnum(const QString &valueName);

// "None", "Date", "File type", "Mirror folders".
QString sortModeLabel(SortMode mode);

} // namespace DestinationTemplate
