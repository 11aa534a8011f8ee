#pragma once

#include <QString>
#include <QStringList>

// The folders cameras write on their cards, and which of them an import takes.
// Names are matched without regard to case (FAT and exFAT cards are read
// case-insensitively, and cameras differ in spelling); results keep the
// spelling found on the card.
namespace CameraLayout {

// Folders whose presence makes a volume a camera card, relative to its root.
const QStringList &markerFolders();
// Folders that hold the media, in the order an import takes them: each whole,
// with every folder the camera writes for its clips (a Sony card keeps the
// clips in PRIVATE/M4ROOT/CLIP, their sub-clips, proxies and thumbnails beside
// them and the camera's database in PRIVATE/M4ROOT).
const QStringList &mediaFolderCandidates();

// `relative` ("PRIVATE/M4ROOT") below `root` as spelled on disk, or an empty
// text when no such folder exists.
QString findFolder(const QString &root, const QString &relative);

bool hasCameraLayout(const QString &root);
// The media folders that exist below `root`, relative to it.
QStringList mediaFolders(const QString &root);

// The folders an import of the card at `root` copies from, as absolute paths:
// the whole card when `importFullCard` is on, otherwise each media folder
// (relative to root) — and the root after all when the card has none, since
// an import that copies nothing would help nobody.
QStringList importSources(const QString &root, const QStringList &mediaFolders, bool importFullCard);

} // namespace CameraLayout
