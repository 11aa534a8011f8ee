#pragma once

#include <QString>

#include <atomic>
#include <optional>

namespace FileHash {

// SHA-256 of the whole file as 64 lower-case hexadecimal digits, computed
// with OpenSSL's EVP interface. nullopt when `abort` was set meanwhile (the
// read stops at the next block). Throws FileOps::FileError.
std::optional<QString> sha256Hex(const QString &path, const std::atomic<bool> *abort = nullptr);

} // namespace FileHash
