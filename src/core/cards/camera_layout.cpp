/*
 * Looks for fixed relative folder paths on a mounted volume, one path part at a time, and turns
 * the ones found into the folders an import copies. hasCameraLayout() stops at the first marker
 * found, while mediaFolders() collects its finds in candidate order. importSources() searches
 * nothing itself, so the list given to it has to come from the same root.
 */
#include "core/cards/camera_layout.h"

#include "core/io/app_paths.h"

#include <QDir>

namespace CameraLayout {

namespace {

// The entry of `folder` named `name` ignoring case; an exact match wins.
QString findEntry(const QString &folder, const QString &name)
{
    // Folders alone are listed, so a plain file named DCIM is no match; hidden ones are included.
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.contains(name))
        return name;
    // If several spellings differ from `name` only in case, the first in the listing's order is
    // taken.
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QString withoutTrailingSlash(QString path)
{
    // "/media/CARD//" becomes "/media/CARD"; the size check keeps "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

const QStringList &markerFolders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList markers{
        QStringLiteral("DCIM"),           // stills and most cameras' video
        QStringLiteral("PRIVATE/M4ROOT"), // Sony XAVC S / XAVC HS
        QStringLiteral("PRIVATE/AVCHD"),  // AVCHD camcorders
        QStringLiteral("AVCHD"),
        QStringLiteral("CLIP"),
        QStringLiteral("XDROOT"),         // Sony XDCAM / XAVC on SxS
        QStringLiteral("CONTENTS"),       // Panasonic P2, Canon XF
        QStringLiteral("BPAV"),           // Sony XDCAM EX
        QStringLiteral("MP_ROOT"),
    };
    return markers;
}

const QStringList &mediaFolderCandidates()
{
    static const QStringList folders{
        QStringLiteral("DCIM"),
        QStringLiteral("PRIVATE/M4ROOT"),
        QStringLiteral("PRIVATE/AVCHD"),
        QStringLiteral("AVCHD"),
        QStringLiteral("CLIP"),
        QStringLiteral("XDROOT"),
        QStringLiteral("CONTENTS"),
        QStringLiteral("BPAV"),
        QStringLiteral("MP_ROOT"),
    };
    return folders;
}

QString findFolder(const QString &root, const QString &relative)
{
    QString found;
    // For "PRIVATE/M4ROOT" on a card spelled "Private/M4root", `found` grows from "Private" to
    // "Private/M4root". The first part that is missing ends the search.
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString entry = findEntry(found.isEmpty() ? root : AppPaths::joinPath(root, found), part);
        if (entry.isEmpty())
            return {};
        found = found.isEmpty() ? entry : found + QLatin1Char('/') + entry;
    }
    return found;
}

bool hasCameraLayout(const QString &root)
{
    for (const QString &marker : markerFolders()) {
        if (!findFolder(root, marker).isEmpty())
            return true;
    }
    return false;
}

QStringList mediaFolders(const QString &root)
{
    QStringList found;
    for (const QString &candidate : mediaFolderCandidates()) {
        const QString folder = findFolder(root, candidate);
        if (!folder.isEmpty())
            found.append(folder);
    }
    return found;
}

QStringList importSources(const QString &root, const QStringList &mediaFolders, bool importFullCard)
{
    const QString cardRoot = withoutTrailingSlash(root);
    // The parameter hides the function of the same name: an empty list means the whole card, even
    // if the disk holds media folders.
    if (importFullCard || mediaFolders.isEmpty())
        return {cardRoot};
    QStringList sources;
    for (const QString &folder : mediaFolders)
        sources.append(AppPaths::joinPath(cardRoot, folder));
    return sources;
}

} // namespace CameraLayout
