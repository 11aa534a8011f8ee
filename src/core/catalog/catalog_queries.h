#pragma once

#include "core/catalog/catalog_connection.h"
#include "core/catalog/catalog_record.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the catalog answers: where a clip's copies are, and what each roll
// holds and where. Read from an open catalog; nullopt with `error` when a
// query fails.
namespace CatalogQueries {

struct CopyPlace
{
    QString driveLabel;
    QString driveUuid;
    QString driveKey;
    QString path;
    QString mountPoint;
    std::int64_t verifiedAt = 0;
    QString host;
    CopyState state = CopyState::verified;
};

struct ClipPlaces
{
    QString rollLabel; // the roll's volume label, or its origin folder
    QString clipPath;
    std::int64_t size = 0;
    DigestList digests;
    QList<CopyPlace> copies; // by drive label, then path
};

// The clips a path or checksum names, each with every copy: `text` is taken
// as a checksum (hexadecimal digits, any algorithm), as a copy's absolute
// path, as a clip's path on its roll, or as a clip's file name.
std::optional<QList<ClipPlaces>> where(CatalogConnection &connection, const QString &text, QString *error);

struct DriveCopies
{
    QString driveLabel;
    QString driveUuid;
    QString driveKey;
    int copies = 0; // verified copies of the roll's clips on that drive
};

struct RollSummary
{
    qint64 id = 0;
    CatalogRoll roll;
    int clips = 0;
    std::int64_t bytes = 0;
    QList<DriveCopies> drives; // by label
    std::int64_t lastVerifiedAt = 0; // 0: never
};

// Every roll, oldest import first.
std::optional<QList<RollSummary>> rolls(CatalogConnection &connection, QString *error);

// For each clip of a roll: how many verified copies it has, on how many
// distinct drives.
struct ClipCoverage
{
    QString clipPath;
    int copies = 0;
    int drives = 0;
};
std::optional<QList<ClipCoverage>> coverage(CatalogConnection &connection, qint64 rollId, QString *error);

} // namespace CatalogQueries
