#pragma once

#include "core/io/digest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The roll a clip came from: a camera card (its volume and the card ledger's
// fingerprint), or a source folder (`origin`, its absolute path) when the
// files did not come from a card.
struct CatalogRoll
{
    QString volumeUuid;
    QString volumeLabel;
    QString fingerprint;
    QString origin;
    std::int64_t importedAt = 0; // milliseconds since the Unix epoch

    bool operator==(const CatalogRoll &) const = default;
};

// The drive a copy is on. `key` tells drives apart: the file system's UUID,
// or, for one without (a network share, tmpfs), the computer and mount point.
struct CatalogDrive
{
    QString key;
    QString volumeUuid;
    QString volumeLabel;
    QString serial; // where the system gives it
    QString mountPoint; // at the time of the copy

    bool operator==(const CatalogDrive &) const = default;
};

enum class CopyState { verified, changed, missing };
QString copyStateName(CopyState state); // "verified", "changed", "missing"
std::optional<CopyState> copyStateFromName(const QString &name);

// One verified copy of one clip: what the catalog records.
struct CatalogCopy
{
    CatalogRoll roll;
    QByteArray clipPath; // below the roll's root ("DCIM/100CANON/A001.MP4")
    std::int64_t size = 0;
    DigestList digests; // every algorithm computed
    CatalogDrive drive;
    QString path; // the copy's absolute path at the time
    std::int64_t verifiedAt = 0;
    QString host;

    bool operator==(const CatalogCopy &) const = default;
};

// A copy checked again (`verify`): the copies recorded at `path` are marked
// with the result, and the check is dated.
struct CatalogCheck
{
    QString path;
    CopyState result = CopyState::verified;
    std::int64_t checkedAt = 0;
    QString host;

    bool operator==(const CatalogCheck &) const = default;
};

// One thing to write: a copy or a check.
struct CatalogEntry
{
    std::optional<CatalogCopy> copy;
    std::optional<CatalogCheck> check;

    bool operator==(const CatalogEntry &) const = default;
};

// The local queue's line for an entry (compact JSON, no newline), and back;
// nullopt for a line that is not one.
namespace CatalogEntryText {
QByteArray encode(const CatalogEntry &entry);
std::optional<CatalogEntry> decode(const QByteArray &line);
} // namespace CatalogEntryText
