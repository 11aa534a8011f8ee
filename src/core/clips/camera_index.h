#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The list of clips a card keeps of itself, read so that a clip the list
// names but the card lacks, or one on the card the list does not know, is
// said before the card is formatted. Two layouts are read:
//   - Sony's media profile, "MEDIAPRO.XML" at the root of PRIVATE/M4ROOT
//     (XAVC S/HS, XAVC), XDROOT (XDCAM) and BPAV (XDCAM EX): every
//     <Material uri="./Clip/C0001.MP4"> and <Proxy uri="…"> below its folder;
//     it speaks for the video files in the folders its clips are in.
//   - An ASC MHL history, "ascmhl/ascmhl_chain.xml" with its generations, as
//     cameras, recorders and earlier checked copies leave it on a medium
//     (the format is public: the ASC MHL standard and its XML schemas,
//     https://github.com/ascmhl/ascmhl, read by AscMhl): each file's latest
//     entry; it speaks for every file below the folder that holds "ascmhl/".
// Names are compared without regard to letter case, as the cards' FAT and
// exFAT file systems compare them.
struct CameraIndex
{
    enum class Scope { clipFolders, everything };

    QByteArray path;   // the index file, below the job's source
    QByteArray folder; // what its entries are relative to, below the source ("" : the source)
    QList<QByteArray> listed; // the files it names, below the source
    Scope scope = Scope::clipFolders;
};

// A difference between a card and its own index.
struct IndexMismatch
{
    enum class Kind { notOnCard, notInIndex, unreadable };

    Kind kind = Kind::notOnCard;
    QString path;  // the clip (the index itself when unreadable), below the job's source
    QString index; // the index file, below the job's source
    QString problem = {}; // unreadable: why

    bool operator==(const IndexMismatch &) const = default;
};

QString indexMismatchKindName(IndexMismatch::Kind kind); // "notOnCard", "notInIndex", "unreadable"
IndexMismatch::Kind indexMismatchKindFromName(const QString &name); // notOnCard when none

namespace CameraIndexes {

enum class Format { none, mediaProfile, ascMhl };

// The index a file of the source is, by its place and name: a media
// profile at the root of a Sony folder, or the chain of an ASC MHL history.
// `sourceName`: the name of the source folder itself (a job may take the
// Sony folder alone, its profile then at the source's root).
Format formatOf(const QByteArray &relativePath, const QByteArray &sourceName = {});

// A media profile's clips; nullopt and `problem` when it is not one.
std::optional<CameraIndex> parseMediaProfile(const QByteArray &indexPath, const QByteArray &xml, QString *problem);

// The differences between `index` and the files the source holds (`onCard`,
// below the source). `considered` says whether the job looked at a path at
// all (its filters): a clip the job left out is not missing.
QList<IndexMismatch> compare(const CameraIndex &index, const QSet<QByteArray> &onCard,
                             const std::function<bool(const QByteArray &)> &considered = {});

} // namespace CameraIndexes
