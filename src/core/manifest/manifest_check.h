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
// at all are reported; a manifest whose C4 ID no longer matches the chain is
// reported as changed too.
namespace ManifestCheck {

enum class Status { matches, missing, changed, added };
QString statusName(Status status); // "ok", "missing", "changed", "new"

struct FileResult
{
    QByteArray relativePath;
    Status status = Status::matches;
    std::int64_t size = 0;
    DigestList digests = {}; // computed now (matching and new files)
};

struct Result
{
    QString error;    // no manifest found or readable: nothing was checked
    QString basis;    // "ascmhl generations 1–3" or "tovanel.sha256"
    bool fromMhl = false;
    QList<FileResult> files;

    bool allMatch() const;
    int count(Status status) const;
};

// `progress` is called with each file's relative path before it is hashed.
Result check(const FsPath &folder, const std::function<void(const QByteArray &)> &progress = {});

// Records a check in which nothing was missing or changed as a new generation:
// matching files with action "verified", new ones "original". Throws
// FileOps::FileError.
AscMhl::Generation seal(const FsPath &folder, const Result &result);

} // namespace ManifestCheck
