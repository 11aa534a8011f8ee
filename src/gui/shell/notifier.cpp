#include "gui/shell/notifier.h"

namespace {

const QString clickKey = QStringLiteral("default");

} // namespace

Notifier::Notifier(DesktopNotifier &desktop, TrayMessage trayMessage, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_trayMessage(std::move(trayMessage))
{
    connect(&desktop, &DesktopNotifier::actionInvoked, this, &Notifier::takeAction);
    connect(&desktop, &DesktopNotifier::closed, this, [this](uint id) { m_shown.remove(id); });
    // The server refused it or went away: the tray says it instead.
    connect(&desktop, &DesktopNotifier::failed, this, [this](uint id) {
        if (m_shown.contains(id))
            fallBack(m_shown.take(id));
    });
}

bool Notifier::offersActions() const
{
    return m_desktop.availability() != DesktopNotifier::Availability::unavailable && m_desktop.supportsActions();
}

void Notifier::notify(const Message &message)
{
    if (m_desktop.availability() == DesktopNotifier::Availability::unavailable) {
        fallBack(message);
        return;
    }
    DesktopNotification notification;
    notification.summary = message.summary;
    notification.body = message.body;
    notification.urgent = message.urgent;
    notification.actions.append({clickKey, tr("Show Tovanel")});
    for (const Action &action : message.actions)
        notification.actions.append({action.key, action.label});
    m_shown.insert(m_desktop.show(notification), message);
}

void Notifier::fallBack(const Message &message)
{
    const bool shown = m_trayMessage && m_trayMessage(message.summary, message.body, message.urgent);
    emit fellBack(message.summary, shown);
}

void Notifier::takeAction(uint id, const QString &key)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.cend())
        return;
    if (key == clickKey) {
        emit showRequested();
        return;
    }
    for (const Action &action : it->actions) {
        if (action.key == key && action.run) {
            action.run();
            return;
        }
    }
}
