#pragma once

#include <QObject>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT) into a signal on the event loop, so a run is cancelled
// like the app's Cancel button instead of dying mid-chunk. A second Ctrl-C
// while the cancel is on its way ends the process at once with 130.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

signals:
    void interrupted();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
