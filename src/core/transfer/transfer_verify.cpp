#include "core/transfer/transfer_verify.h"

#include "core/io/file_hash.h"
#include "core/io/file_ops.h"

#include <cerrno>
#include <future>

namespace TransferVerify {

Result verifyFilePair(const QString &destination, const QString &source, const CheckPoint &checkPoint,
                      const std::atomic<bool> *abort)
{
    if (!checkPoint())
        return {};
    try {
        const auto sourceStat = FileOps::statPath(source);
        const auto destinationStat = FileOps::statPath(destination);
        if (!sourceStat || !destinationStat)
            return {false, unreadable};
        if (sourceStat->size != destinationStat->size)
            return {false, sizesDiffer};

        // A second thread pays off only when hashing outweighs starting it.
        constexpr std::int64_t parallelFrom = 8 * 1024 * 1024;
        auto sourceDigest = std::async(sourceStat->size >= parallelFrom ? std::launch::async : std::launch::deferred,
                                       [&] { return FileHash::sha256Hex(source, abort); });
        std::optional<QString> destinationDigest;
        try {
            destinationDigest = FileHash::sha256Hex(destination, abort);
        } catch (...) {
            sourceDigest.wait();
            throw;
        }
        const std::optional<QString> sourceHex = sourceDigest.get();
        if (!checkPoint() || !sourceHex || !destinationDigest)
            return {};
        if (*sourceHex != *destinationDigest)
            return {false, contentDiffers};
        return {true, {}};
    } catch (const FileOps::FileError &) {
        return {false, unreadable};
    }
}

} // namespace TransferVerify
