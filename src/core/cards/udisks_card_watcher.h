#pragma once

#include "core/cards/card_watcher.h"
#include "core/cards/udisks.h"

#include <QDBusConnection>
#include <QHash>

class QDBusMessage;
class QDBusPendingCallWatcher;

// Follows UDisks2's objects over D-Bus: block devices with a file system that
// is mounted become volumes; their drive tells whether the medium is
// removable. Everything is asynchronous, so the GUI thread never waits on
// UDisks2. The bus is a parameter so tests can use a private one.
class UDisksCardWatcher : public CardWatcher
{
    Q_OBJECT

public:
    explicit UDisksCardWatcher(const QDBusConnection &bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    void start() override;
    QString backendName() const override { return QStringLiteral("UDisks2"); }

    // True when UDisks2 runs on `bus`, or the bus can start it. Asks the bus
    // daemon (a short blocking call), never UDisks2 itself.
    static bool isAvailable(const QDBusConnection &bus = QDBusConnection::systemBus());

private slots:
    void takeInterfacesAdded(const QDBusMessage &message);
    void takeInterfacesRemoved(const QDBusMessage &message);
    void takePropertiesChanged(const QDBusMessage &message);

private:
    void fetchObjects();
    void takeObjects(QDBusPendingCallWatcher *call);
    void publishVolumes();

    QDBusConnection m_bus;
    QHash<QString, UDisks::InterfaceProperties> m_objects; // by object path
};
