#include "core/cards/card_probe.h"

#include "core/cards/block_device.h"
#include "core/cards/camera_layout.h"

#include <QStorageInfo>

namespace CardProbe {

bool complete(CardVolume &volume)
{
    const QStorageInfo storage(volume.mountPoint);
    if (storage.isValid()) {
        volume.bytesTotal = storage.bytesTotal();
        volume.bytesAvailable = storage.bytesAvailable();
    }
    if (volume.label.isEmpty())
        volume.label = BlockDevice::label(volume.device);
    if (volume.label.isEmpty() && storage.isValid())
        volume.label = storage.name();
    if (volume.uuid.isEmpty())
        volume.uuid = BlockDevice::uuid(volume.device);
    volume.removable = volume.removable || isRemovableMediaMountPoint(volume.mountPoint)
                       || BlockDevice::isRemovable(volume.device);
    volume.mediaFolders = CameraLayout::mediaFolders(volume.mountPoint);
    return volume.removable || !volume.mediaFolders.isEmpty() || CameraLayout::hasCameraLayout(volume.mountPoint);
}

bool isRemovableMediaMountPoint(const QString &mountPoint)
{
    return mountPoint.startsWith(QLatin1String("/media/")) || mountPoint.startsWith(QLatin1String("/run/media/"));
}

} // namespace CardProbe
