#pragma once

#include "core/cards/card_volume.h"

// Looks at a freshly mounted volume: its media folders, its sizes, and what
// the watcher could not tell (label, UUID, removable) from the system. Reads
// the volume, so the watchers run it on a worker thread.
namespace CardProbe {

// `volume` completed, and whether it counts as a card: a removable volume,
// or any volume holding a camera's folders.
bool complete(CardVolume &volume);

// Folders where desktops mount removable media ("/media/<user>/CARD",
// "/run/media/<user>/CARD"); a volume mounted there counts as removable.
bool isRemovableMediaMountPoint(const QString &mountPoint);

} // namespace CardProbe
