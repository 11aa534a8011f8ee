/*
 * Answers GetCapabilities, Notify and CloseNotification from one virtual object and keeps what the
 * last two were given in public lists for a test to compare. The id in a Notify reply is worked
 * out from the length of its list; a test hands that id to clickAction() or dismiss() to send a
 * signal about the same notification. Being closed by a call is only recorded: NotificationClosed
 * goes out through dismiss() alone.
 */
#pragma once

// A notification server on a test's private bus: records what it is asked and
// sends the signals a user's clicks would.

#include "core/notifications/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace TestSupport {

class FakeNotificationServer : public QDBusVirtualObject
{
public:
    explicit FakeNotificationServer(const QDBusConnection &bus, const QStringList &capabilities = {"body", "actions"})
        : m_bus(bus)
        , m_capabilities(capabilities)
    {
        // The object comes before the service name, so a client that sees the name appear can
        // already reach it.
        m_bus.registerVirtualObject(DesktopNotifier::path, this);
        m_registered = m_bus.registerService(DesktopNotifier::service);
    }
    ~FakeNotificationServer() override
    {
        m_bus.unregisterService(DesktopNotifier::service);
        m_bus.unregisterObject(DesktopNotifier::path);
    }

    bool isRegistered() const { return m_registered; }
    QList<QList<QVariant>> notified;  // the arguments of each Notify
    QList<uint> closedByCall;

    void clickAction(uint serverId, const QString &key) { emitSignal("ActionInvoked", {serverId, key}); }
    void dismiss(uint serverId, uint reason) { emitSignal("NotificationClosed", {serverId, reason}); }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == "GetCapabilities") {
            connection.send(message.createReply(m_capabilities));
        } else if (message.member() == "Notify") {
            // Appended before the reply is built, so the size counts this call too: the first
            // Notify gets id 101, the second 102. Clearing the list would start the ids at 101
            // again.
            notified.append(message.arguments());
            // Ids of another application's notifications come first.
            connection.send(message.createReply(uint(100 + notified.size())));
        } else if (message.member() == "CloseNotification") {
            closedByCall.append(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

private:
    void emitSignal(const QString &name, const QList<QVariant> &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifier::path, DesktopNotifier::interface, name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    QStringList m_capabilities;
    bool m_registered = false;
};

} // namespace TestSupport
