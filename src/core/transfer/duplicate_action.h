#pragma once

#include <QString>

// What a job does with a file that already exists at its destination path.
enum class DuplicateAction { skip, overwrite, rename };

QString duplicateActionName(DuplicateAction action);
// The value whose name equals `name` exactly; `rename` when none does.
DuplicateAction duplicateActionFromName(const QString &name);
