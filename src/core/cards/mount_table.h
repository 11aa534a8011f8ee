#pragma once

#include "core/cards/card_volume.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One line of the system's mount table.
struct MountEntry
{
    QString mountPoint;
    QString source;         // "/dev/sdb1", "tmpfs", "server:/export", ...
    QString fileSystemType; // "vfat", "exfat", "ext4", ...
    QString root;           // the file system's folder mounted there; "/" for a whole one

    bool operator==(const MountEntry &) const = default;
};

namespace MountTable {

// Where Linux publishes the mount table of this process; poll() on it
// signals changes (POLLPRI).
inline constexpr const char *linuxMountInfoPath = "/proc/self/mountinfo";

// The lines of a Linux mountinfo file; malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray &text);
// Undoes the octal escapes ("\040" for a space) the kernel writes in paths.
QString unescapeField(const QByteArray &field);

// The mount table now: parsed from /proc/self/mountinfo on Linux, from
// QStorageInfo elsewhere. Reads no volume.
QList<MountEntry> current();

// The entries that may be cards: whole file systems on block devices, one
// mount point per device (the first), without read-only images of software
// (squashfs, erofs).
QList<CardVolume> volumeCandidates(const QList<MountEntry> &entries);

} // namespace MountTable
