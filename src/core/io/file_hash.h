#pragma once

#include "core/io/digest.h"
#include "core/io/fs_path.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace FileHash {

struct Options
{
    std::vector<HashAlgorithm> algorithms = {HashAlgorithm::sha256};
    // Read what is on the medium, not what the system still caches: the
    // file's clean cached pages are dropped before it is read.
    bool fromMedium = false;
    // Asked before every block with the bytes read so far; false stops the
    // read (the result is then nullopt).
    std::function<bool(std::int64_t bytesRead)> keepGoing = {};
};

// The digests of the whole file, in the order of `options.algorithms`.
// Throws FileOps::FileError when the file cannot be opened or read.
std::optional<DigestList> hashFile(const FsPath &path, const Options &options = {});
// The same for a file already open for reading (from its current offset);
// `path` names it in errors.
std::optional<DigestList> hashOpenFile(int fd, const FsPath &path, const Options &options = {});

} // namespace FileHash
