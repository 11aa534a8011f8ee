#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The files on a card that an import of some of its folders does not take,
// and where they lie: a card is safe to format only when none is left.
struct CardLeftBehind
{
    std::int64_t fileCount = 0;
    // Each place once, relative to the card's root: the highest folder that
    // holds nothing the import takes ("AUDIO", "PRIVATE/M4ROOT/SUB"), or the
    // file itself where it lies beside what is taken ("MEDIAPRO.XML").
    QStringList places;

    // Reads the card at `root` (use a worker thread); `sources` are the
    // import's folders (CameraLayout::importSources). What the card ledger's
    // fingerprint leaves out (names starting with ".", Windows' folders)
    // does not count; a folder that cannot be read counts as one file left.
    static CardLeftBehind find(const QString &root, const QStringList &sources);
};
