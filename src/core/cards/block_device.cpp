/*
 * Answers questions about a device node from the file system alone: paths are resolved through
 * their symbolic links, then a flag file is read or a link is found that leads to the same node. A
 * path that does not resolve ends in false or an empty string, not in an error. Nothing is cached,
 * so a later call sees the present state.
 */
#include "core/cards/block_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BlockDevice {

namespace {

bool readsOne(const QString &path)
{
    // sysfs ends the value with a newline, so "1\n" has to be trimmed before it equals "1".
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8).trimmed() == "1";
}

// The name of the link in `folder` that resolves to `device`, decoded.
QString linkNameFor(const QString &folder, const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out.
    const QFileInfoList links = QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.canonicalFilePath() == target)
            return decodeLinkName(link.fileName());
    }
    return {};
}

} // namespace

bool isRemovable(const QString &device)
{
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    // /sys/class/block/<name> links to the device's folder; a partition's
    // folder lies inside its disk's, which carries the flag.
    const QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // For .../block/sdb/sdb1 the parent path is .../block/sdb, so the disk's own flag is read.
    if (QFileInfo::exists(folder + QStringLiteral("/partition")))
        return readsOne(QFileInfo(folder).absolutePath() + QStringLiteral("/removable"));
    return readsOne(folder + QStringLiteral("/removable"));
}

QString label(const QString &device)
{
    return linkNameFor(QStringLiteral("/dev/disk/by-label"), device);
}

QString uuid(const QString &device)
{
    return linkNameFor(QStringLiteral("/dev/disk/by-uuid"), device);
}

QString decodeLinkName(const QString &name)
{
    QByteArray decoded;
    const QByteArray bytes = name.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bool isHex = false;
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            const int value = bytes.mid(i + 2, 2).toInt(&isHex, 16);
            if (isHex) {
                // Bytes are collected, not characters: "\xc3\xa9" is two escapes but one UTF-8
                // letter, so decoding waits until the end.
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(bytes[i]);
    }
    return QString::fromUtf8(decoded);
}

} // namespace BlockDevice
