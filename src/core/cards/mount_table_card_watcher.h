#pragma once

#include "core/cards/card_watcher.h"

#include <QFile>
#include <QTimer>

class QSocketNotifier;

// Watches the mount table where UDisks2 is not there to ask: on Linux the
// kernel signals each change of /proc/self/mountinfo; elsewhere, or when
// asked to, the table is read again on a short timer.
class MountTableCardWatcher : public CardWatcher
{
    Q_OBJECT

public:
    enum class ChangeSignal {
        automatic, // the kernel's signal where there is one, else polling
        polling,   // read the table every pollInterval
    };
    static constexpr int pollIntervalMs = 1500;

    explicit MountTableCardWatcher(ChangeSignal changeSignal = ChangeSignal::automatic, QObject *parent = nullptr);

    void start() override;
    QString backendName() const override;

private:
    void readMountTable();

    ChangeSignal m_changeSignal;
    QFile m_mountInfo;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_pollTimer;
};
