#pragma once

#include "core/transfer/sort_mode.h"
#include "core/presets/transfer_preset.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Pure text functions that turn preset data into destination paths and labels.
namespace DestinationTemplate {

// Replaces {YYYY}, {MM}, {DD}, {DATE} and, last, {SOURCE_NAME} in `pattern`.
// All date tokens come from the one instant `now`; inserting the source name
// last keeps a folder literally called "{DATE}" from being expanded. Neither
// trims nor touches separators.
QString renderTemplate(const QString &pattern, const QString &sourcePath, const QDateTime &now);
QString renderTemplate(const QString &pattern, const QString &sourcePath); // at the current local time

// Where a preset puts a job for `source`: the trimmed base destination joined
// with the rendered, trimmed template, or the base alone when that renders to
// nothing. None when the preset has no base destination.
std::optional<QString> presetDestination(const TransferPreset &preset, const QString &source);

// The backup destinations a preset gives a job for `source`: each backup base
// joined with the same rendered template, as presetDestination does.
QStringList presetBackupDestinations(const TransferPreset &preset, const QString &source);

// The last non-empty segment of `path` (either slash counts); `path` itself
// when it has none, so "/" stays "/".
QString basename(const QString &path);

// "byDate" -> "By Date": a space between a lower-case and an upper-case
// letter, first character upper-cased.
QString prettyEnum(const QString &valueName);

// "None", "Date", "File type", "Mirror folders".
QString sortModeLabel(SortMode mode);

} // namespace DestinationTemplate
