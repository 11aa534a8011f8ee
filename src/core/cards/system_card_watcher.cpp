#include "core/cards/system_card_watcher.h"

#include "core/cards/mount_table_card_watcher.h"
#include "core/cards/udisks_card_watcher.h"

CardWatcher *createSystemCardWatcher(QObject *parent)
{
#ifdef Q_OS_LINUX
    if (UDisksCardWatcher::isAvailable())
        return new UDisksCardWatcher(QDBusConnection::systemBus(), parent);
#endif
    return new MountTableCardWatcher(MountTableCardWatcher::ChangeSignal::automatic, parent);
}
