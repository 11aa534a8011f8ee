#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The checksums a job can compute: SHA-256 (the default), xxHash's XXH64 and
// XXH128 (fast, what manifests of the film trade carry), and MD5.
enum class HashAlgorithm { sha256, xxh64, xxh128, md5 };

QString hashAlgorithmName(HashAlgorithm algorithm); // "sha256", "xxh64", "xxh128", "md5"
// The algorithm named (any case); nullopt for an unknown name.
std::optional<HashAlgorithm> hashAlgorithmFromName(const QString &name);
// "SHA-256", "xxHash64", "xxHash128", "MD5".
QString hashAlgorithmLabel(HashAlgorithm algorithm);

// A digest fed piece by piece, from the same buffers a copy writes.
class Digest
{
public:
    explicit Digest(HashAlgorithm algorithm = HashAlgorithm::sha256);
    ~Digest();
    Digest(Digest &&) noexcept;
    Digest &operator=(Digest &&) noexcept;

    HashAlgorithm algorithm() const { return m_algorithm; }
    void update(const char *data, std::size_t size);
    // The digest as lower-case hexadecimal digits (xxHash values in their
    // canonical, big-endian form, as xxhsum prints them); the object then
    // starts afresh.
    QByteArray finishHex();

    struct State; // the library's context, whichever algorithm it is

private:
    HashAlgorithm m_algorithm;
    std::unique_ptr<State> m_state;
};

// Digests of one file: which algorithm, and its value in hexadecimal digits.
using DigestList = std::vector<std::pair<HashAlgorithm, QByteArray>>;
// The value for `algorithm`, or empty.
QByteArray digestIn(const DigestList &digests, HashAlgorithm algorithm);

// Several digests of one stream at once.
class Digests
{
public:
    explicit Digests(const std::vector<HashAlgorithm> &algorithms);
    bool isEmpty() const { return m_digests.empty(); }
    void update(const char *data, std::size_t size);
    // One (algorithm, hex) pair per algorithm, in the order given.
    DigestList finishHex();

private:
    std::vector<Digest> m_digests;
};
