#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace FileCopy {

inline constexpr std::int64_t chunkSize = 1024 * 1024;

// Called before every chunk with the size of the chunk just written (0 before
// the first): the place to count bytes, check for cancellation and hold for a
// pause. Returning false stops the copy.
using ChunkPoint = std::function<bool(std::int64_t bytesJustWritten)>;

enum class Outcome { done, stopped };

// Copies `source` from `offset` to `destination`: from the start (creating or
// emptying it) when the offset is 0, else appended to its present end. One
// 1 MiB buffer, one read and one write per chunk. Throws FileOps::FileError.
// A stopped or failed copy leaves what it wrote in place.
Outcome copy(const QString &source, const QString &destination, std::int64_t offset, const ChunkPoint &chunkPoint);

} // namespace FileCopy
