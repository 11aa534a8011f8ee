#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

struct NotificationAction
{
    QString key;   // reported back by actionInvoked(); "default" is a click on the notification
    QString label; // the button's text
};

struct DesktopNotification
{
    QString summary;
    QString body;
    QList<NotificationAction> actions;
    bool urgent = false;       // failures: shown until dismissed on most desktops
    int expireTimeoutMs = -1;  // -1: the server's choice, 0: never
};

// A client of the desktop's notification server (org.freedesktop.Notifications
// on the session bus). It tells whether a server is there, so the application
// can fall back to its tray icon's message where there is none. Every call is
// asynchronous. The bus is a parameter so tests can use a private one.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    enum class Availability { unknown, available, unavailable };
    Q_ENUM(Availability)
    // Why a notification went away, as the server says.
    enum class CloseReason { expired = 1, dismissed = 2, closedByCall = 3, other = 4 };
    Q_ENUM(CloseReason)

    inline static const QString service = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString path = QStringLiteral("/org/freedesktop/Notifications");
    inline static const QString interface = QStringLiteral("org.freedesktop.Notifications");
    // The application's desktop entry and icon name, given to the server so
    // it can show Tovanel's icon and group its notifications.
    inline static const QString applicationId = QStringLiteral("org.tovanel.Tovanel");

    // Asks at once whether a server is there (and again whenever one appears
    // or goes away).
    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    Availability availability() const { return m_availability; }
    // The server shows action buttons ("actions" capability).
    bool supportsActions() const { return m_capabilities.contains(QStringLiteral("actions")); }

    // Sends a notification and answers the id that names it in the signals
    // below (Tovanel's own, never 0). If the server refuses it or none is
    // there, failed() follows.
    uint show(const DesktopNotification &notification);
    void close(uint id);

signals:
    void availabilityChanged(DesktopNotifier::Availability availability);
    void actionInvoked(uint id, const QString &actionKey);
    void closed(uint id, DesktopNotifier::CloseReason reason);
    void failed(uint id, const QString &error);

private slots:
    void takeActionInvoked(uint serverId, const QString &actionKey);
    void takeNotificationClosed(uint serverId, uint reason);

private:
    void checkAvailability();
    void setAvailability(Availability availability);
    void takeShown(uint id, QDBusPendingCallWatcher *call);
    void closeOnServer(uint serverId);
    QDBusPendingCallWatcher *callServer(const QString &method, const QList<QVariant> &arguments);

    QDBusConnection m_bus;
    Availability m_availability = Availability::unknown;
    QStringList m_capabilities;
    uint m_lastId = 0;
    QHash<uint, uint> m_idByServerId;
    QSet<uint> m_unanswered;     // sent, the server's id not known yet
    QSet<uint> m_closeWhenShown; // close() came before the server's answer
};
