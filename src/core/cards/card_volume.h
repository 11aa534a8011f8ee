#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

// One mounted volume that Tovanel treats as a camera card: what the watcher
// knows of it when it reports it. A value; watchers hand out copies.
struct CardVolume
{
    QString label;           // the file system's label; may be empty
    QString uuid;            // the file system's UUID; may be empty
    QString mountPoint;      // absolute, no trailing "/"
    QString device;          // block device, e.g. "/dev/sdb1"
    // UDisks2 objects behind the volume; empty when it came from the mount table
    // (it then cannot be ejected through UDisks2).
    QString blockObjectPath;
    QString driveObjectPath;
    bool removable = false;  // on removable media, or mounted where removable media go
    std::int64_t bytesTotal = 0;
    std::int64_t bytesAvailable = 0;
    // The camera's media folders that exist on the volume, relative to the
    // mount point in their on-disk spelling ("DCIM", "PRIVATE/M4ROOT").
    QStringList mediaFolders;

    // The label, or the mount point's last component when there is none.
    QString displayName() const;
    std::int64_t bytesUsed() const { return bytesTotal > bytesAvailable ? bytesTotal - bytesAvailable : 0; }
    // Identifies one mount of one volume while it stays mounted.
    QString key() const { return device + QLatin1Char('\n') + mountPoint; }

    bool operator==(const CardVolume &) const = default;
};

Q_DECLARE_METATYPE(CardVolume)
