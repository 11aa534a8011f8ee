/*
 * Sends notifications over D-Bus and translates between two sets of ids: the notifier's own, given
 * out by show() at once, and the server's, known only when the reply arrives. takeShown() joins
 * the two in m_idByServerId, through which the server's later signals find their notification. A
 * close() that comes before the reply is kept in m_closeWhenShown and carried out by takeShown().
 * Availability is learnt from replies, both to the capability query and to the notifications
 * themselves.
 */
#include "core/notifications/desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // These connections are made by name and signature at run time. Renaming a slot or changing
    // its parameters without changing the string here still compiles, but its signals no longer
    // arrive.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"),
                  this, SLOT(takeActionInvoked(uint,QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"),
                  this, SLOT(takeNotificationClosed(uint,uint)));
    auto *servers = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(servers, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifier::checkAvailability);
    // Not from the constructor's caller's stack: signals need a receiver first.
    QTimer::singleShot(0, this, &DesktopNotifier::checkAvailability);
}

// The watcher belongs to the notifier, but whoever calls this must delete it when it finishes, or
// watchers pile up for the notifier's whole life.
QDBusPendingCallWatcher *DesktopNotifier::callServer(const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, method);
    request.setArguments(arguments);
    return new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
}

void DesktopNotifier::checkAvailability()
{
    // Calling the server also starts one that the bus can activate.
    QDBusPendingCallWatcher *call = callServer(QStringLiteral("GetCapabilities"), {});
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        // Set before the availability is announced, so a receiver that calls supportsActions()
        // sees the new answer.
        m_capabilities = answered ? reply.arguments().first().toStringList() : QStringList();
        setAvailability(answered ? Availability::available : Availability::unavailable);
    });
}

void DesktopNotifier::setAvailability(Availability availability)
{
    if (m_availability == availability)
        return;
    m_availability = availability;
    emit availabilityChanged(availability);
}

uint DesktopNotifier::show(const DesktopNotification &notification)
{
    // The first id is 1; 0 stands for "not found" in the lookups below.
    const uint id = ++m_lastId;
    // The protocol wants one flat list of keys and labels in turn, so two actions make four
    // strings.
    QStringList actions;
    for (const NotificationAction &action : notification.actions)
        actions << action.key << action.label;
    // The protocol defines urgency as a byte, hence the uchar: 2 is critical, 1 is normal.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), applicationId},
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(notification.urgent ? 2 : 1))},
    };
    const QString appName = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tovanel")
                                                                          : QCoreApplication::applicationName();
    // The uint(0) says that this notification replaces no earlier one.
    QDBusPendingCallWatcher *call = callServer(QStringLiteral("Notify"), {
        appName, uint(0), applicationId, notification.summary, notification.body, actions,
        hints, notification.expireTimeoutMs,
    });
    m_unanswered.insert(id);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, id, call] { takeShown(id, call); });
    return id;
}

void DesktopNotifier::takeShown(uint id, QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    m_unanswered.remove(id);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Nothing was shown, so a waiting close is dropped. Only an unknown service means there is
        // no server; other errors leave the availability as it was.
        m_closeWhenShown.remove(id);
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            setAvailability(Availability::unavailable);
        emit failed(id, reply.errorMessage());
        return;
    }
    setAvailability(Availability::available);
    const uint serverId = reply.arguments().first().toUInt();
    m_idByServerId.insert(serverId, id);
    if (m_closeWhenShown.remove(id))
        closeOnServer(serverId);
}

void DesktopNotifier::close(uint id)
{
    if (m_unanswered.contains(id)) {
        m_closeWhenShown.insert(id);
        return;
    }
    // Searches the hash by value; 0 means the notification failed, has already gone or was never
    // sent. The entry stays until the server reports the closing, which is what emits closed().
    if (const uint serverId = m_idByServerId.key(id, 0))
        closeOnServer(serverId);
}

void DesktopNotifier::closeOnServer(uint serverId)
{
    QDBusPendingCallWatcher *call = callServer(QStringLiteral("CloseNotification"), {serverId});
    connect(call, &QDBusPendingCallWatcher::finished, call, &QObject::deleteLater);
}

void DesktopNotifier::takeActionInvoked(uint serverId, const QString &actionKey)
{
    // Signals of other applications' notifications reach every listener.
    if (const uint id = m_idByServerId.value(serverId))
        emit actionInvoked(id, actionKey);
}

void DesktopNotifier::takeNotificationClosed(uint serverId, uint reason)
{
    // Taking the entry out means a second signal for the same server id is ignored, as are those
    // for ids not known here.
    const uint id = m_idByServerId.take(serverId);
    if (id == 0)
        return;
    // Reasons outside the enum's range become `other`: 3 is closedByCall, 7 is other.
    const auto why = reason >= 1 && reason <= 4 ? CloseReason(reason) : CloseReason::other;
    emit closed(id, why);
}
