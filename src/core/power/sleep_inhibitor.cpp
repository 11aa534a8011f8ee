#include "core/power/sleep_inhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

SleepInhibitor::SleepInhibitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

void SleepInhibitor::setHeld(bool held, const QString &why)
{
    m_wanted = held;
    if (held && !isHeld() && !m_asking)
        ask(why);
    else if (!held && isHeld())
        release();
}

void SleepInhibitor::ask(const QString &why)
{
    if (!m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    request.setArguments({QStringLiteral("sleep:idle"), QStringLiteral("Tovanel"), why, QStringLiteral("block")});
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        m_asking = false;
        QDBusUnixFileDescriptor lock;
        {
            const QDBusMessage reply = call->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                lock = reply.arguments().first().value<QDBusUnixFileDescriptor>();
        }
        // The reply holds a copy of the descriptor: it goes with the call.
        call->deleteLater();
        if (!lock.isValid())
            return; // no logind here, or it refused: the copy goes on regardless
        if (!m_wanted)
            return; // let go while asking: the lock closes here
        m_lock = lock;
        emit heldChanged(true);
    });
}

void SleepInhibitor::release()
{
    m_lock = QDBusUnixFileDescriptor();
    emit heldChanged(false);
}
