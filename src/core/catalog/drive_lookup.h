#pragma once

#include "core/cards/mount_table.h"
#include "core/catalog/catalog_record.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// Which drive a path lies on: the mount holding it (the longest mount point
// that is a prefix of the path), its file system's UUID and label from udev's
// links, and the disk's serial from sysfs where the system gives one. Reads
// the mount table once and each device once: make one per batch of paths, off
// the GUI thread.
class DriveLookup
{
public:
    DriveLookup();
    explicit DriveLookup(QList<MountEntry> mounts); // for tests

    CatalogDrive driveOf(const QString &absolutePath);

private:
    CatalogDrive driveHolding(const QString &absolutePath);

    QList<MountEntry> m_mounts;
    QSet<QString> m_mountPoints;
    QHash<QString, CatalogDrive> m_byMountPoint;
    QHash<QString, CatalogDrive> m_byFolder;
};
