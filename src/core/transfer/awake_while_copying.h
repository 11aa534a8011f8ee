#pragma once

#include "core/power/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QObject>

class TransferEngine;

// Keeps the computer awake while any job of the engine runs, and lets it
// sleep again once the queue is idle (paused jobs do not keep it awake).
class AwakeWhileCopying : public QObject
{
    Q_OBJECT

public:
    AwakeWhileCopying(const TransferEngine &engine, const QDBusConnection &systemBus = QDBusConnection::systemBus(),
                      QObject *parent = nullptr);

    const SleepInhibitor &inhibitor() const { return m_inhibitor; }

private:
    void follow();

    const TransferEngine &m_engine;
    SleepInhibitor m_inhibitor;
};
