#include "core/cards/mount_table_card_watcher.h"

#include "core/cards/mount_table.h"

#include <QSocketNotifier>

MountTableCardWatcher::MountTableCardWatcher(ChangeSignal changeSignal, QObject *parent)
    : CardWatcher(parent)
    , m_changeSignal(changeSignal)
{
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &MountTableCardWatcher::readMountTable);
}

void MountTableCardWatcher::start()
{
#ifdef Q_OS_LINUX
    m_mountInfo.setFileName(QString::fromLatin1(MountTable::linuxMountInfoPath));
    if (m_changeSignal == ChangeSignal::automatic && m_mountInfo.open(QIODevice::ReadOnly)) {
        // The kernel marks the open file with POLLPRI after each mount or
        // unmount; one poll() clears the mark again.
        m_notifier = new QSocketNotifier(m_mountInfo.handle(), QSocketNotifier::Exception, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &MountTableCardWatcher::readMountTable);
    }
#endif
    if (!m_notifier)
        m_pollTimer.start();
    readMountTable();
}

QString MountTableCardWatcher::backendName() const
{
    return m_notifier ? QStringLiteral("mount table") : QStringLiteral("mount table (polling)");
}

void MountTableCardWatcher::readMountTable()
{
    setMountedVolumes(MountTable::volumeCandidates(MountTable::current()));
}
