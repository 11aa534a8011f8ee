/*
 * Computes C4 IDs for bytes in memory or for a file read in 64 KiB pieces. Both entry points take
 * a new context from sha512(), feed it and hand it to fromContext(), which frees it and turns the
 * digest into text. A context therefore serves one digest, and code that leaves before
 * fromContext() has to free it itself.
 */
#include "core/manifest/c4_id.h"

#include "core/io/file_ops.h"

#include <openssl/evp.h>

#include <array>
#include <fcntl.h>

namespace C4Id {

namespace {

constexpr char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// 58^87 is below 2^512 and 58^88 above it, so 88 digits hold any digest.
constexpr int digits = 88;

// The 512-bit digest as a big-endian number in base 58, padded on the left
// with the alphabet's zero ("1") to 88 digits.
QByteArray base58(std::array<unsigned char, 64> number)
{
    QByteArray result(digits, '1');
    // Each round divides the whole number by 58 in place, and the remainder is the next digit from
    // the right. The number 59 leaves quotient 1 and remainder 1, then quotient 0 and remainder 1,
    // so the text ends in "22".
    for (int position = digits - 1; position >= 0; --position) {
        unsigned remainder = 0;
        bool nonZero = false;
        for (unsigned char &byte : number) {
            const unsigned value = (remainder << 8) | byte;
            byte = static_cast<unsigned char>(value / 58);
            remainder = value % 58;
            nonZero = nonZero || byte != 0;
        }
        result[position] = alphabet[remainder];
        // Once the quotient is zero the digits further left are zeros, which `result` was filled
        // with at the start.
        if (!nonZero)
            break;
    }
    return "c4" + result;
}

QByteArray fromContext(EVP_MD_CTX *context)
{
    std::array<unsigned char, 64> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    return base58(digest);
}

EVP_MD_CTX *sha512()
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha512(), nullptr);
    return context;
}

} // namespace

QByteArray of(const QByteArray &content)
{
    EVP_MD_CTX *context = sha512();
    EVP_DigestUpdate(context, content.constData(), static_cast<size_t>(content.size()));
    return fromContext(context);
}

QByteArray ofFile(const FsPath &path)
{
    FileOps::FileHandle file = FileOps::openRegularForReading(path);
    EVP_MD_CTX *context = sha512();
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        std::int64_t n = 0;
        try {
            n = FileOps::readFull(file.fd(), buffer.data(), static_cast<std::int64_t>(buffer.size()), path);
        } catch (...) {
            // The context is a bare pointer, so a failed read has to free it before the error goes
            // on.
            EVP_MD_CTX_free(context);
            throw;
        }
        if (n == 0)
            break;
        EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(n));
    }
    return fromContext(context);
}

} // namespace C4Id
