#pragma once

#include "core/io/digest.h"
#include "core/io/fs_path.h"

#include <QByteArray>
#include <QList>

// A plain checksum file that the system's own tools check as it is:
// "tovanel.sha256" for `sha256sum -c`, "tovanel.md5" for `md5sum -c`,
// "tovanel.xxh128" for `xxh128sum -c`, "tovanel.xxh64" for `xxhsum -c`.
// One line per file, "<digest>  <path>", paths relative to the folder the file
// is in, as the file system's bytes. In the coreutils' files a name holding a
// backslash or a newline is escaped the way those tools write it (a leading
// "\", then "\\" and "\n"); xxhsum reads names as they are, so there a name
// with a newline cannot be listed (the ASC MHL manifest still holds it).
namespace ChecksumFile {

struct Entry
{
    QByteArray relativePath;
    QByteArray digest; // hexadecimal
};

QByteArray fileName(HashAlgorithm algorithm); // "tovanel.sha256"

QByteArray encode(const QList<Entry> &entries, HashAlgorithm algorithm);
// Lines that do not parse are passed over.
QList<Entry> decode(const QByteArray &text, HashAlgorithm algorithm);

// The entries of the file in `folder` with the entries given added, a path
// given again taking its new digest; sorted by path. Written beside and
// renamed into place, flushed to the medium. Throws FileOps::FileError.
void merge(const FsPath &folder, HashAlgorithm algorithm, const QList<Entry> &entries);

// Reads the file in `folder`; empty when there is none.
QList<Entry> read(const FsPath &folder, HashAlgorithm algorithm);

} // namespace ChecksumFile
