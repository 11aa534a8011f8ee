#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

// A path as the file system holds it: the bytes of every name, with "/" the
// only separator. Names that are not valid UTF-8, or that hold a backslash,
// a newline or "%", pass through unchanged; turning a path into text is for
// display only.
class FsPath
{
public:
    FsPath() = default;
    explicit FsPath(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    // The path a user typed or a file stored, in the file system's encoding.
    static FsPath fromText(const QString &text);

    const QByteArray &bytes() const { return m_bytes; }
    const char *c_str() const { return m_bytes.constData(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // For messages and screens: undecodable bytes show as replacement marks.
    QString toDisplay() const;

    // `name` appended after exactly one "/" (none added when the path ends
    // with one). An empty path gives "/name".
    FsPath operator/(const QByteArray &name) const;
    // The part after the last "/" (the whole path when there is none).
    QByteArray name() const;
    // The part before the last "/"; "/" for a file in the root; empty when the
    // path holds no "/".
    FsPath parent() const;
    // Without trailing slashes (the root stays "/").
    FsPath withoutTrailingSlash() const;

    bool operator==(const FsPath &other) const = default;

private:
    QByteArray m_bytes;
};

inline size_t qHash(const FsPath &path, size_t seed = 0)
{
    return qHash(path.bytes(), seed);
}
