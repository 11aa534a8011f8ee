#include "core/io/digest.h"

#include <openssl/evp.h>
#include <xxhash.h>

#include <stdexcept>

struct Digest::State
{
    EVP_MD_CTX *evp = nullptr;
    XXH64_state_t *xxh64 = nullptr;
    XXH3_state_t *xxh3 = nullptr;
    ~State()
    {
        EVP_MD_CTX_free(evp);
        XXH64_freeState(xxh64);
        XXH3_freeState(xxh3);
    }
};

namespace {

constexpr HashAlgorithm allAlgorithms[] = {HashAlgorithm::sha256, HashAlgorithm::xxh64, HashAlgorithm::xxh128,
                                           HashAlgorithm::md5};

[[noreturn]] void cannotStart(HashAlgorithm algorithm)
{
    throw std::runtime_error("digest failed: cannot start " + hashAlgorithmName(algorithm).toStdString());
}

void start(Digest::State &state, HashAlgorithm algorithm);

} // namespace

QString hashAlgorithmName(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::sha256: break;
    case HashAlgorithm::xxh64: return QStringLiteral("xxh64");
    case HashAlgorithm::xxh128: return QStringLiteral("xxh128");
    case HashAlgorithm::md5: return QStringLiteral("md5");
    }
    return QStringLiteral("sha256");
}

std::optional<HashAlgorithm> hashAlgorithmFromName(const QString &name)
{
    for (const HashAlgorithm algorithm : allAlgorithms) {
        if (hashAlgorithmName(algorithm).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return algorithm;
    }
    return std::nullopt;
}

QString hashAlgorithmLabel(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::sha256: break;
    case HashAlgorithm::xxh64: return QStringLiteral("xxHash64");
    case HashAlgorithm::xxh128: return QStringLiteral("xxHash128");
    case HashAlgorithm::md5: return QStringLiteral("MD5");
    }
    return QStringLiteral("SHA-256");
}

namespace {

// OpenSSL looks an algorithm up in its providers on every start given
// EVP_sha256() (a search under a lock): once per file is a cost a copy of
// many small files feels. Fetched once, kept for the program's life.
const EVP_MD *fetched(HashAlgorithm algorithm)
{
    static const EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    static const EVP_MD *const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const EVP_MD *md = algorithm == HashAlgorithm::md5 ? md5 : sha256;
    return md ? md : (algorithm == HashAlgorithm::md5 ? EVP_md5() : EVP_sha256());
}

void start(Digest::State &state, HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::sha256:
    case HashAlgorithm::md5:
        if (!state.evp)
            state.evp = EVP_MD_CTX_new();
        if (!state.evp
            || EVP_DigestInit_ex(state.evp, fetched(algorithm), nullptr) != 1)
            cannotStart(algorithm);
        return;
    case HashAlgorithm::xxh64:
        if (!state.xxh64)
            state.xxh64 = XXH64_createState();
        if (!state.xxh64 || XXH64_reset(state.xxh64, 0) != XXH_OK)
            cannotStart(algorithm);
        return;
    case HashAlgorithm::xxh128:
        if (!state.xxh3)
            state.xxh3 = XXH3_createState();
        if (!state.xxh3 || XXH3_128bits_reset(state.xxh3) != XXH_OK)
            cannotStart(algorithm);
        return;
    }
}

QByteArray hex(const void *bytes, std::size_t size)
{
    return QByteArray(static_cast<const char *>(bytes), static_cast<qsizetype>(size)).toHex();
}

} // namespace

Digest::Digest(HashAlgorithm algorithm)
    : m_algorithm(algorithm)
    , m_state(std::make_unique<State>())
{
    start(*m_state, algorithm);
}

Digest::~Digest() = default;
Digest::Digest(Digest &&) noexcept = default;
Digest &Digest::operator=(Digest &&) noexcept = default;

void Digest::update(const char *data, std::size_t size)
{
    switch (m_algorithm) {
    case HashAlgorithm::sha256:
    case HashAlgorithm::md5:
        EVP_DigestUpdate(m_state->evp, data, size);
        return;
    case HashAlgorithm::xxh64:
        XXH64_update(m_state->xxh64, data, size);
        return;
    case HashAlgorithm::xxh128:
        XXH3_128bits_update(m_state->xxh3, data, size);
        return;
    }
}

QByteArray Digest::finishHex()
{
    QByteArray result;
    switch (m_algorithm) {
    case HashAlgorithm::sha256:
    case HashAlgorithm::md5: {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_state->evp, digest, &length);
        result = hex(digest, length);
        break;
    }
    case HashAlgorithm::xxh64: {
        XXH64_canonical_t canonical;
        XXH64_canonicalFromHash(&canonical, XXH64_digest(m_state->xxh64));
        result = hex(canonical.digest, sizeof canonical.digest);
        break;
    }
    case HashAlgorithm::xxh128: {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state->xxh3));
        result = hex(canonical.digest, sizeof canonical.digest);
        break;
    }
    }
    start(*m_state, m_algorithm);
    return result;
}

Digests::Digests(const std::vector<HashAlgorithm> &algorithms)
{
    for (const HashAlgorithm algorithm : algorithms)
        m_digests.emplace_back(algorithm);
}

void Digests::update(const char *data, std::size_t size)
{
    for (Digest &digest : m_digests)
        digest.update(data, size);
}

QByteArray digestIn(const DigestList &digests, HashAlgorithm algorithm)
{
    for (const auto &[which, value] : digests) {
        if (which == algorithm)
            return value;
    }
    return {};
}

DigestList Digests::finishHex()
{
    DigestList result;
    for (Digest &digest : m_digests)
        result.emplace_back(digest.algorithm(), digest.finishHex());
    return result;
}
