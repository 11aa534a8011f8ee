#pragma once

#include "core/notifications/desktop_notifier.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Tells the user something while they may be looking elsewhere: as a desktop
// notification where the desktop has a notification server, else as the tray
// icon's message, else not at all. Buttons exist only on the server's
// notifications; a click on the message itself always shows Tovanel.
class Notifier : public QObject
{
    Q_OBJECT

public:
    struct Action
    {
        QString key = {};
        QString label = {};
        std::function<void()> run = {};
    };

    struct Message
    {
        QString summary = {};
        QString body = {};
        bool urgent = false;
        QList<Action> actions = {};
    };

    // Shows `summary` and `body` as the tray icon's message; false when there
    // is no tray to show it.
    using TrayMessage = std::function<bool(const QString &summary, const QString &body, bool urgent)>;

    Notifier(DesktopNotifier &desktop, TrayMessage trayMessage, QObject *parent = nullptr);

    void notify(const Message &message);
    // The desktop's notifications can carry buttons.
    bool offersActions() const;

signals:
    // The user clicked a notification itself (not one of its buttons).
    void showRequested();
    // For tests and diagnostics: a message went to the tray instead, or nowhere.
    void fellBack(const QString &summary, bool shown);

private:
    void fallBack(const Message &message);
    void takeAction(uint id, const QString &key);

    DesktopNotifier &m_desktop;
    TrayMessage m_trayMessage;
    QHash<uint, Message> m_shown; // by the desktop notifier's id, until closed
};
