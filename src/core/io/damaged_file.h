#pragma once

#include <QDateTime>
#include <QString>

// A data file that exists but cannot be used is never replaced in place: it is
// renamed aside, next to where it was, so whatever the user had can still be
// recovered by hand, and the app loads its defaults instead.
namespace DamagedFile {

// How many kept-aside copies of one file stay; older ones are removed.
inline constexpr int copiesKept = 5;

struct KeptAside
{
    QString fileName;   // "presets.json"
    QString keptAsName; // "presets.json.damaged-2026-12-15-231502"; empty when the rename failed
    QString error;      // why the rename failed

    bool succeeded() const { return !keptAsName.isEmpty(); }

    bool operator==(const KeptAside &) const = default;
};

// Renames the file or folder at `path` to "<name>.damaged-<local date and
// time>" in the same folder (with "-2", "-3", ... when that name is taken)
// and removes the oldest such copies beyond copiesKept. Blocking.
KeptAside keepAside(const QString &path, const QDateTime &now = QDateTime::currentDateTime());

} // namespace DamagedFile
