#include "core/cards/mount_table.h"

#include <QFile>
#include <QSet>
#include <QStorageInfo>

namespace MountTable {

QString unescapeField(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size();
        if (octal) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QString::fromUtf8(bytes);
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.root = unescapeField(fields[3]);
        entry.mountPoint = unescapeField(fields[4]);
        entry.fileSystemType = unescapeField(fields[separator + 1]);
        entry.source = unescapeField(fields[separator + 2]);
        entries.append(entry);
    }
    return entries;
}

QList<MountEntry> current()
{
#ifdef Q_OS_LINUX
    QFile file(QString::fromLatin1(linuxMountInfoPath));
    if (file.open(QIODevice::ReadOnly))
        return parseMountInfo(file.readAll());
#endif
    QList<MountEntry> entries;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        entries.append({volume.rootPath(), QString::fromLocal8Bit(volume.device()),
                        QString::fromLatin1(volume.fileSystemType()), QStringLiteral("/")});
    }
    return entries;
}

QList<CardVolume> volumeCandidates(const QList<MountEntry> &entries)
{
    static const QSet<QString> softwareImages{QStringLiteral("squashfs"), QStringLiteral("erofs")};
    QList<CardVolume> volumes;
    QSet<QString> devices;
    for (const MountEntry &entry : entries) {
        if (!entry.source.startsWith(QLatin1String("/dev/")) || entry.root != QLatin1String("/")
            || softwareImages.contains(entry.fileSystemType) || devices.contains(entry.source))
            continue;
        devices.insert(entry.source);
        CardVolume volume;
        volume.mountPoint = entry.mountPoint;
        volume.device = entry.source;
        volumes.append(volume);
    }
    return volumes;
}

} // namespace MountTable
