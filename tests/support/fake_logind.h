#pragma once

// logind's inhibitor locks on a test's private bus: Inhibit hands out the
// write end of a pipe, as logind hands out a descriptor it watches, and the
// lock is held for as long as any copy of that end is open.

#include "core/power/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QList>
#include <QVariant>

#include <poll.h>
#include <unistd.h>

namespace TestSupport {

class FakeLogind : public QDBusVirtualObject
{
public:
    explicit FakeLogind(const QDBusConnection &bus)
        : m_bus(bus)
    {
        m_bus.registerVirtualObject(SleepInhibitor::path, this);
        m_registered = m_bus.registerService(SleepInhibitor::service);
    }
    ~FakeLogind() override
    {
        m_bus.unregisterService(SleepInhibitor::service);
        m_bus.unregisterObject(SleepInhibitor::path);
        for (int fd : std::as_const(m_watched))
            ::close(fd);
    }

    bool isRegistered() const { return m_registered; }
    QList<QList<QVariant>> inhibited; // the arguments of each Inhibit

    // Locks handed out whose every copy is not closed yet.
    int heldLocks() const
    {
        int held = 0;
        for (int fd : m_watched) {
            pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
            // The write end closed everywhere: the read end hangs up.
            if (::poll(&watched, 1, 0) == 0)
                ++held;
        }
        return held;
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Inhibit"))
            return false;
        inhibited.append(message.arguments());
        int ends[2];
        if (::pipe(ends) != 0)
            return false;
        m_watched.append(ends[0]);
        const QDBusUnixFileDescriptor lock(ends[1]); // a copy of its own
        ::close(ends[1]);
        connection.send(message.createReply(QVariant::fromValue(lock)));
        return true;
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QList<int> m_watched;
};

} // namespace TestSupport
