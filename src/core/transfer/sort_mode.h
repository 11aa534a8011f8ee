#pragma once

#include <QString>

// How a job lays files out under its destination folder.
enum class SortMode { none, byDate, byFolder, mirror };

QString sortModeName(SortMode mode);
// The value whose name equals `name` exactly; `none` when none does.
SortMode sortModeFromName(const QString &name);
