#include "core/io/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

struct Digest::State
{
    EVP_MD_CTX *context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

namespace {

const EVP_MD *evpFor(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::sha256:
        break;
    }
    return EVP_sha256();
}

void start(EVP_MD_CTX *context, HashAlgorithm algorithm)
{
    if (!context || EVP_DigestInit_ex(context, evpFor(algorithm), nullptr) != 1)
        throw std::runtime_error("digest failed: cannot start " + hashAlgorithmName(algorithm).toStdString());
}

} // namespace

QString hashAlgorithmName(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::sha256:
        break;
    }
    return QStringLiteral("sha256");
}

Digest::Digest(HashAlgorithm algorithm)
    : m_algorithm(algorithm)
    , m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    start(m_state->context, algorithm);
}

Digest::~Digest() = default;
Digest::Digest(Digest &&) noexcept = default;
Digest &Digest::operator=(Digest &&) noexcept = default;

void Digest::update(const char *data, std::size_t size)
{
    EVP_DigestUpdate(m_state->context, data, size);
}

QByteArray Digest::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &length);
    start(m_state->context, m_algorithm);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
