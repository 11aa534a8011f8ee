#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// A digest of the files an import of a card would copy: each file's path
// relative to the card's root, size and modification time (whole seconds,
// as FAT keeps them). The same card with the same files gives the same
// digest on every insertion; a new, changed or deleted file changes it.
// Names starting with "." (what other systems leave on a card: .Trashes,
// .Spotlight-V100, ._IMG_0001.JPG) and Windows' own folders at the root do
// not count.
struct CardFingerprint
{
    QString digest; // SHA-256, hexadecimal
    std::int64_t fileCount = 0;
    std::int64_t totalBytes = 0;

    // Reads the card's folders (use a worker thread). `sources` are the
    // import's folders below `root` (CameraLayout::importSources); nullopt
    // when one of them cannot be read.
    static std::optional<CardFingerprint> compute(const QString &root, const QStringList &sources);
    // Whether a path relative to the card's root is one of those that do not count.
    static bool isIgnored(const QString &relativePath);
};
