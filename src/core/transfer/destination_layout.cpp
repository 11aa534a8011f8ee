/*
 * Works out where a file lands below a destination folder and what it is called on the way, by
 * text work on byte strings alone: the disk is never asked, so whether a path is taken is for the
 * caller to find out. destinationFor picks the final path, with dateFolder or fileTypeFolderName
 * giving the folder in between. numberedName and temporaryNameFor then derive sibling names from
 * such a path.
 */
#include "core/transfer/destination_layout.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>
#include <QUtf8StringView>

namespace DestinationLayout {

namespace {

// NAME_MAX of the common file systems.
constexpr qsizetype longestName = 255;
const QByteArray temporarySuffix = QByteArrayLiteral(".tovanel-partial");

QByteArray upperCased(const QByteArray &text)
{
    // Decoding invalid UTF-8 would turn the bad bytes into replacement characters, and different
    // extensions could end up in one folder.
    if (QUtf8StringView(text).isValidUtf8())
        return QString::fromUtf8(text).toUpper().toUtf8();
    return text.toUpper(); // ASCII letters only; other bytes stay as they are
}

} // namespace

QByteArray extension(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot);
}

QByteArray basenameWithoutExt(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QByteArray fileTypeFolderName(const QByteArray &name)
{
    const QByteArray ext = extension(name).trimmed();
    if (ext.isEmpty())
        return QByteArrayLiteral("NO_EXTENSION");
    return upperCased(ext.mid(1));
}

QByteArray dateFolder(std::int64_t modifiedNs)
{
    // Local time decides the day: 23:30 UTC belongs to the next day's folder at UTC+1.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(modifiedNs / 1'000'000).toLocalTime();
    if (!modified.isValid())
        return QByteArrayLiteral("Unknown Date");
    return modified.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

FsPath destinationFor(const FsPath &destination, SortMode mode, const QByteArray &relative, std::int64_t modifiedNs)
{
    const qsizetype slash = relative.lastIndexOf('/');
    const QByteArray name = slash < 0 ? relative : relative.mid(slash + 1);
    switch (mode) {
    case SortMode::none:
        break;
    case SortMode::byDate:
        return destination / dateFolder(modifiedNs) / name;
    case SortMode::byFolder:
        return destination / fileTypeFolderName(name) / name;
    case SortMode::mirror:
        return destination / relative;
    }
    // Without the source's folders, as in the date and type modes, "a/clip.mp4" and "b/clip.mp4"
    // get the same path; mirror keeps them apart.
    return destination / name;
}

FsPath numberedName(const FsPath &path, std::int64_t n)
{
    const QByteArray name = path.name();
    const QByteArray numbered = basenameWithoutExt(name) + " (" + QByteArray::number(n) + ")" + extension(name);
    return path.parent() / numbered;
}

FsPath temporaryNameFor(const FsPath &finalPath)
{
    const QByteArray &path = finalPath.bytes();
    const qsizetype nameStart = path.lastIndexOf('/') + 1;
    const qsizetype nameLength = path.size() - nameStart;
    QByteArray hidden;
    // The dot and the suffix add 17 bytes, so names of up to 238 bytes keep their readable form.
    if (1 + nameLength + temporarySuffix.size() <= longestName) {
        hidden.reserve(path.size() + 1 + temporarySuffix.size());
        hidden.append(path.constData(), nameStart).append('.');
        hidden.append(path.constData() + nameStart, nameLength).append(temporarySuffix);
        return FsPath(std::move(hidden));
    }
    // The hash keeps the name at 57 bytes however long the original is, and being computed from
    // the name alone it is the same on a later run.
    const QByteArray name = path.mid(nameStart);
    hidden = ".tovanel-" + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex() + ".partial";
    return finalPath.parent() / hidden;
}

} // namespace DestinationLayout
