/*
 * Holds a map from object path to interfaces and properties that serves both as the answer to
 * GetManagedObjects and as the state behind the signals. Each method that changes the map also
 * sends the matching signal, so a client can read it once and then follow along. An Unmount that
 * is not refused changes the map as well, while PowerOff is only recorded and answered, and the
 * drive stays until removeObject().
 */
#pragma once

// A small stand-in for UDisks2 on a test's private bus: drives and block
// devices with a file system, announced through the ObjectManager's signals
// and PropertiesChanged as UDisks2 does, and Unmount/PowerOff calls that are
// recorded and can be refused.

#include "core/cards/udisks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace TestSupport {

using ManagedObjects = QMap<QDBusObjectPath, UDisks::InterfaceProperties>;

class FakeUDisks : public QDBusVirtualObject
{
public:
    // One Unmount or PowerOff received, refused ones included. The comparison lets a test check
    // calls() against an expected list.
    struct Call
    {
        QString path;
        QString method; // "Interface.Member"
        bool operator==(const Call &) const = default;
    };

    explicit FakeUDisks(const QDBusConnection &bus)
        : m_bus(bus)
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        // Qt D-Bus must know the nested map types before a reply or signal can carry them, so they
        // are registered before the object can be reached.
        qDBusRegisterMetaType<UDisks::InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
        // SubPath brings calls for the paths below the root, such as a drive's PowerOff, to this
        // one handler; without it only calls on the root path itself would arrive.
        m_bus.registerVirtualObject(UDisks::rootPath, this, QDBusConnection::SubPath);
        m_registered = m_bus.registerService(UDisks::service);
    }
    ~FakeUDisks() override
    {
        m_bus.unregisterService(UDisks::service);
        m_bus.unregisterObject(UDisks::rootPath, QDBusConnection::UnregisterTree);
    }

    bool isRegistered() const { return m_registered; }

    // A drive; `removable` sets Removable, MediaRemovable and Ejectable.
    QString addDrive(const QString &name, bool removable)
    {
        // The name goes into the path unchanged, so it may hold only what a D-Bus path element
        // allows: ASCII letters, digits and underscores. The returned path is what addFileSystem()
        // takes as its drivePath.
        const QString path = UDisks::rootPath + QStringLiteral("/drives/") + name;
        addObject(path, {{UDisks::driveInterface, {
            {QStringLiteral("Removable"), removable},
            {QStringLiteral("MediaRemovable"), removable},
            {QStringLiteral("Ejectable"), removable},
        }}});
        return path;
    }

    // A block device with a file system; unmounted when `mountPoint` is empty.
    QString addFileSystem(const QString &name, const QString &drivePath, const QString &label,
                          const QString &uuid, const QString &mountPoint, bool hintIgnore = false)
    {
        const QString path = UDisks::rootPath + QStringLiteral("/block_devices/") + name;
        // An empty drivePath becomes "/", since a D-Bus object path cannot be empty. The size is
        // 32 << 30 = 34359738368 bytes (32 GiB); the 64-bit operand keeps the shift from
        // overflowing an int.
        addObject(path, {
            {UDisks::blockInterface, {
                {QStringLiteral("Device"), nulTerminated(QStringLiteral("/dev/") + name)},
                {QStringLiteral("PreferredDevice"), nulTerminated(QStringLiteral("/dev/") + name)},
                {QStringLiteral("IdLabel"), label},
                {QStringLiteral("IdUUID"), uuid},
                {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath.isEmpty() ? QStringLiteral("/") : drivePath))},
                {QStringLiteral("HintIgnore"), hintIgnore},
                {QStringLiteral("Size"), quint64(32) << 30},
            }},
            {UDisks::filesystemInterface, {{QStringLiteral("MountPoints"), mountPoints(mountPoint)}}},
        });
        return path;
    }

    void setMountPoint(const QString &path, const QString &mountPoint)
    {
        // The map changes before the signal goes out, so a client that asks again on hearing it
        // gets the new value. The path must be one from addFileSystem(): operator[] would
        // otherwise create a new entry without announcing it.
        m_objects[QDBusObjectPath(path)][UDisks::filesystemInterface][QStringLiteral("MountPoints")] = mountPoints(mountPoint);
        QDBusMessage changed = QDBusMessage::createSignal(path, UDisks::propertiesInterface, QStringLiteral("PropertiesChanged"));
        // The last argument names properties that changed without their value being sent; it is
        // empty because the new value is included.
        changed << UDisks::filesystemInterface << QVariantMap{{QStringLiteral("MountPoints"), mountPoints(mountPoint)}}
                << QStringList();
        m_bus.send(changed);
    }

    void removeObject(const QString &path)
    {
        // take() removes the object and yields the interface names the signal must list. For an
        // unknown path that list is empty, and the signal is still sent.
        const QStringList interfaces = m_objects.take(QDBusObjectPath(path)).keys();
        QDBusMessage removed = QDBusMessage::createSignal(UDisks::rootPath, UDisks::objectManagerInterface,
                                                          QStringLiteral("InterfacesRemoved"));
        removed << QVariant::fromValue(QDBusObjectPath(path)) << interfaces;
        m_bus.send(removed);
    }

    // Answers for the next calls: an error name (and message) or none.
    void refuse(const QString &method, const QString &errorName, const QString &message)
    {
        // The key must be the full "Interface.Member" text that handleMessage() builds; "Unmount"
        // alone would not match. The refusal holds for each later call until stopRefusing(), and a
        // second one for the same method replaces it.
        m_refusals.insert(method, {errorName, message});
    }

    // Answers the next calls of `method` as UDisks2 does when all is well.
    void stopRefusing(const QString &method) { m_refusals.remove(method); }

    QList<Call> calls() const { return m_calls; }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString method = message.interface() + QLatin1Char('.') + message.member();
        if (method == UDisks::objectManagerInterface + QStringLiteral(".GetManagedObjects")) {
            connection.send(message.createReply(QVariant::fromValue(m_objects)));
            return true;
        }
        const QString unmount = UDisks::filesystemInterface + QStringLiteral(".Unmount");
        const QString powerOff = UDisks::driveInterface + QStringLiteral(".PowerOff");
        if (method != unmount && method != powerOff)
            return false;
        // Recorded ahead of the refusal check, so that calls() shows refused attempts too.
        m_calls.append({message.path(), method});
        if (m_refusals.contains(method)) {
            const auto [name, text] = m_refusals.value(method);
            connection.send(message.createErrorReply(name, text));
            return true;
        }
        // The reply is sent first, so the caller's Unmount is answered before PropertiesChanged
        // reports the empty mount point.
        connection.send(message.createReply());
        if (method == unmount)
            setMountPoint(message.path(), {});
        return true;
    }

private:
    // The closing NUL is part of the data: "/dev/sdb" becomes 9 bytes, not 8.
    static QByteArray nulTerminated(const QString &text) { return text.toUtf8() + '\0'; }
    // An empty mount point gives an empty list, which means not mounted, rather than a list
    // holding one empty path.
    static QVariant mountPoints(const QString &mountPoint)
    {
        QList<QByteArray> points;
        if (!mountPoint.isEmpty())
            points.append(nulTerminated(mountPoint));
        return QVariant::fromValue(points);
    }

    void addObject(const QString &path, const UDisks::InterfaceProperties &interfaces)
    {
        m_objects.insert(QDBusObjectPath(path), interfaces);
        QDBusMessage added = QDBusMessage::createSignal(UDisks::rootPath, UDisks::objectManagerInterface,
                                                        QStringLiteral("InterfacesAdded"));
        added << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(interfaces);
        m_bus.send(added);
    }

    QDBusConnection m_bus;
    bool m_registered = false;
    ManagedObjects m_objects;
    QList<Call> m_calls;
    QMap<QString, std::pair<QString, QString>> m_refusals;
};

} // namespace TestSupport
