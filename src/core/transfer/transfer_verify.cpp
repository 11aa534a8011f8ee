#include "core/transfer/transfer_verify.h"

#include "core/io/file_ops.h"

#include <vector>

namespace TransferVerify {

Result verifyCopy(int fd, const FsPath &path, std::int64_t sourceSize, const QByteArray &sourceDigest,
                  HashAlgorithm algorithm, const KeepGoing &keepGoing, bool cacheDropped)
{
    constexpr std::int64_t blockSize = 1024 * 1024;
    try {
        if (FileOps::statOpen(fd, path).size != sourceSize)
            return {false, sizesDiffer};
        if (!cacheDropped)
            FileOps::dropCachedPages(fd);
        Digest digest(algorithm);
        std::vector<char> buffer(blockSize);
        for (std::int64_t position = 0;;) {
            if (!keepGoing())
                return {};
            const std::int64_t n = FileOps::readFullAt(fd, buffer.data(), blockSize, position, path);
            if (n == 0)
                break;
            digest.update(buffer.data(), static_cast<std::size_t>(n));
            position += n;
        }
        if (digest.finishHex() != sourceDigest)
            return {false, contentDiffers};
        return {true, {}};
    } catch (const FileOps::FileError &) {
        return {false, unreadable};
    }
}

} // namespace TransferVerify
