#pragma once

#include <QString>

// What Linux tells about a block device without UDisks2: the kernel's
// removable flag in sysfs and udev's /dev/disk/by-label and by-uuid links.
// Elsewhere, and for devices that are not block devices, the answers are
// false and empty. These read the file system: call them off the GUI thread.
namespace BlockDevice {

// True when the device, or the disk that holds the partition, says its
// medium is removable (card readers, most USB sticks).
bool isRemovable(const QString &device);
QString label(const QString &device);
QString uuid(const QString &device);

// udev writes special characters of link names as "\xNN"; this undoes it.
QString decodeLinkName(const QString &name);

} // namespace BlockDevice
