#include "core/io/file_hash.h"

#include "core/io/file_ops.h"

#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>

namespace FileHash {

namespace {

constexpr std::int64_t blockSize = 1024 * 1024;

struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::optional<QString> sha256Hex(const QString &path, const std::atomic<bool> *abort)
{
    using namespace FileOps;
    FileHandle file(openOrThrow(path, O_RDONLY, "open"));
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw FileError("digest failed: " + path.toStdString() + ": cannot start SHA-256");
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
    for (;;) {
        if (abort && abort->load(std::memory_order_relaxed))
            return std::nullopt;
        const std::int64_t n = readFull(file.fd(), buffer.get(), blockSize, path);
        if (n == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.get(), static_cast<size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), length).toHex());
}

} // namespace FileHash
