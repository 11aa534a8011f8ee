#pragma once

#include <QString>

#include <cstdint>

// Checks made before a job writes anything, shared by the engine, the card
// and tovanel-cli so that each refuses the same jobs with the same words.
namespace DestinationChecks {

// Why `destination` cannot take a copy of `source`: it is that folder, lies
// inside it, or holds it (compared after resolving symbolic links and "..";
// a destination that does not exist yet is resolved by its existing part).
// Empty when the two are apart.
QString overlapProblem(const QString &source, const QString &destination);

// "Needs 9.1 GB, 0.3 GB free on /media/x" when `destination` (or its nearest
// existing parent) has less room than `neededBytes`; empty otherwise, and
// when the free space cannot be read.
QString freeSpaceProblem(const QString &destination, std::int64_t neededBytes);

// "9.1 GB", "420 MB", "12 KB", "0 bytes": decimal units, as drives are sold.
QString formatSize(std::int64_t bytes);

} // namespace DestinationChecks
