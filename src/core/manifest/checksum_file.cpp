/*
 * Turns lists of paths and digests into checksum file text and back, and keeps such a file up to
 * date in a folder. merge() reads the old file with read() and decode(), lays the new entries over
 * it and writes the whole file again through encode(). The algorithm decides both the file's name
 * and whether awkward paths are escaped, so reading and writing must use the same one.
 */
#include "core/manifest/checksum_file.h"

#include "core/manifest/manifest_files.h"

#include <QFile>

#include <algorithm>
#include <map>

namespace ChecksumFile {

namespace {

QByteArray escaped(const QByteArray &path)
{
    QByteArray result;
    for (const char c : path) {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\n')
            result += "\\n";
        else
            result += c;
    }
    return result;
}

QByteArray unescaped(const QByteArray &path)
{
    QByteArray result;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A backslash takes the byte after it along: "n" gives a newline, another byte stands for
        // itself. A lone backslash at the end is kept as it is.
        if (path[i] == '\\' && i + 1 < path.size()) {
            result += path[i + 1] == 'n' ? '\n' : path[i + 1];
            ++i;
        } else {
            result += path[i];
        }
    }
    return result;
}

// sha256sum and md5sum escape awkward names; xxhsum does not.
bool escapes(HashAlgorithm algorithm)
{
    return algorithm == HashAlgorithm::sha256 || algorithm == HashAlgorithm::md5;
}

} // namespace

QByteArray fileName(HashAlgorithm algorithm)
{
    return "tovanel." + hashAlgorithmName(algorithm).toLatin1();
}

QByteArray encode(const QList<Entry> &entries, HashAlgorithm algorithm)
{
    QByteArray text;
    for (const Entry &entry : entries) {
        const bool awkward = entry.relativePath.contains('\\') || entry.relativePath.contains('\n');
        // Without escaping, a newline would split the entry over two lines, so it is left out. A
        // name with only a backslash is still written, unchanged.
        if (awkward && !escapes(algorithm) && entry.relativePath.contains('\n'))
            continue;
        const bool escape = awkward && escapes(algorithm);
        text += (escape ? "\\" : "") + entry.digest + "  " + (escape ? escaped(entry.relativePath) : entry.relativePath)
            + '\n';
    }
    return text;
}

QList<Entry> decode(const QByteArray &text, HashAlgorithm algorithm)
{
    QList<Entry> entries;
    for (QByteArray line : text.split('\n')) {
        // The marker has to go before the line is split, or it would become part of the digest.
        const bool escape = escapes(algorithm) && line.startsWith('\\');
        if (escape)
            line.remove(0, 1);
        // The first double space separates the two, so a path may hold double spaces itself. Lines
        // without a digest or a path are dropped, as is the empty piece after the last newline.
        const qsizetype gap = line.indexOf("  ");
        if (gap <= 0 || gap + 2 >= line.size())
            continue;
        const QByteArray path = line.mid(gap + 2);
        entries.append({escape ? unescaped(path) : path, line.left(gap)});
    }
    return entries;
}

QList<Entry> read(const FsPath &folder, HashAlgorithm algorithm)
{
    QFile file(QFile::decodeName((folder / fileName(algorithm)).bytes()));
    return file.open(QIODevice::ReadOnly) ? decode(file.readAll(), algorithm) : QList<Entry>();
}

void merge(const FsPath &folder, HashAlgorithm algorithm, const QList<Entry> &entries)
{
    std::map<QByteArray, QByteArray> byPath;
    for (const Entry &entry : read(folder, algorithm))
        byPath[entry.relativePath] = entry.digest;
    // Runs after the old entries are in the map, so that a new digest replaces the old one for the
    // same path.
    for (const Entry &entry : entries)
        byPath[entry.relativePath] = entry.digest;
    QList<Entry> merged;
    for (const auto &[path, digest] : byPath)
        merged.append({path, digest});
    ManifestFiles::writeDurably(folder / fileName(algorithm), encode(merged, algorithm));
}

} // namespace ChecksumFile
