#pragma once

#include "core/io/fs_path.h"
#include "core/manifest/ascmhl.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Checks a folder against the manifests a transfer left in it, years later if
// need be: every file an ASC MHL generation recorded (each file's newest
// record over the whole chain) is hashed again; without an "ascmhl" folder
// the plain checksum file is used. Files missing, changed, or not recorded
// at all are reported. The history is checked too: a chain that is missing
// or cannot be read is reported (and the files are then checked against the
// checksum file), and so is a manifest whose C4 ID no longer matches the
// chain. Every file is opened through ConfinedFolder: an entry that leads
// out of the folder (or through a link), or names a pipe or a device, is
// refused and never opened.
namespace ManifestCheck {

enum class Status { matches, missing, changed, added, refused, damaged };
QString statusName(Status status); // "ok", "missing", "changed", "new", "refused", "damaged"

struct FileResult
{
    QByteArray relativePath;
    Status status = Status::matches;
    std::int64_t size = 0;
    DigestList digests = {}; // computed now (matching and new files), with xxHash128 among them
    std::int64_t modifiedNs = 0;
    QString reason = {}; // why an entry was refused or a manifest is damaged
};

struct Result
{
    QString error;    // no manifest found or readable: nothing was checked
    QString basis;    // "ascmhl generations 1–3" or "tovanel.sha256"
    bool fromMhl = false;
    QList<FileResult> files;

    bool allMatch() const;
    int count(Status status) const;
    // Nothing missing, changed, refused or damaged: the check may be recorded.
    bool sealable() const;
};

// `progress` is called with each file's relative path before it is hashed.
Result check(const FsPath &folder, const std::function<void(const QByteArray &)> &progress = {});

// Records a sealable check as a new generation: matching files with action
// "verified", new ones "original". Throws FileOps::FileError.
AscMhl::Generation seal(const FsPath &folder, const Result &result);

} // namespace ManifestCheck
