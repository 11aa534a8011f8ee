#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the computer from sleeping while it is held: a "block" inhibitor
// lock of logind (org.freedesktop.login1.Manager.Inhibit) for sleep and idle.
// logind keeps the lock while any copy of the descriptor it hands out is
// open; releasing closes ours. Where no logind answers (a container, another
// system) holding does nothing. Every call is asynchronous, so a slow or
// missing bus never holds up the caller. The bus is a parameter so tests can
// use a private one.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    inline static const QString service = QStringLiteral("org.freedesktop.login1");
    inline static const QString path = QStringLiteral("/org/freedesktop/login1");
    inline static const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

    explicit SleepInhibitor(const QDBusConnection &bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    // Asks for the lock (`why` is what the desktop shows beside it) or lets
    // it go. Asking while held, or letting go while not, changes nothing.
    void setHeld(bool held, const QString &why = QStringLiteral("Copying footage"));
    // logind gave the lock and it is held now.
    bool isHeld() const { return m_lock.isValid(); }

signals:
    void heldChanged(bool held);

private:
    void ask(const QString &why);
    void release();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_asking = false;
    QDBusUnixFileDescriptor m_lock;
};
