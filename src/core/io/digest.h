#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The checksums a job can compute.
enum class HashAlgorithm { sha256 };

QString hashAlgorithmName(HashAlgorithm algorithm); // "sha256"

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
    // The digest as lower-case hexadecimal digits; the object then starts afresh.
    QByteArray finishHex();

private:
    struct State;
    HashAlgorithm m_algorithm;
    std::unique_ptr<State> m_state;
};
