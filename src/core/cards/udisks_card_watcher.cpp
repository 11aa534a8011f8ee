#include "core/cards/udisks_card_watcher.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUDisks, "tovanel.cards.udisks")

namespace {

// One mounted file system as a volume; nullopt when it is not mounted.
std::optional<CardVolume> volumeOf(const QString &path, const UDisks::InterfaceProperties &object,
                                   const QHash<QString, UDisks::InterfaceProperties> &objects)
{
    const QVariantMap block = object.value(UDisks::blockInterface);
    const QList<QByteArray> mountPoints = UDisks::bytesList(object.value(UDisks::filesystemInterface).value(QStringLiteral("MountPoints")));
    if (mountPoints.isEmpty() || mountPoints.first().isEmpty())
        return std::nullopt;

    CardVolume volume;
    volume.mountPoint = QString::fromLocal8Bit(mountPoints.first());
    volume.device = QString::fromLocal8Bit(UDisks::bytes(block.value(QStringLiteral("PreferredDevice"))));
    if (volume.device.isEmpty())
        volume.device = QString::fromLocal8Bit(UDisks::bytes(block.value(QStringLiteral("Device"))));
    volume.label = block.value(QStringLiteral("IdLabel")).toString();
    volume.uuid = block.value(QStringLiteral("IdUUID")).toString();
    volume.blockObjectPath = path;
    volume.driveObjectPath = UDisks::objectPath(block.value(QStringLiteral("Drive")));
    const QVariantMap drive = objects.value(volume.driveObjectPath).value(UDisks::driveInterface);
    const auto isSet = [&](const char *name) { return drive.value(QLatin1String(name)).toBool(); };
    volume.removable = !block.value(QStringLiteral("HintIgnore")).toBool()
                       && (isSet("Removable") || isSet("MediaRemovable") || isSet("Ejectable"));
    return volume;
}

} // namespace

UDisksCardWatcher::UDisksCardWatcher(const QDBusConnection &bus, QObject *parent)
    : CardWatcher(parent)
    , m_bus(bus)
{
}

bool UDisksCardWatcher::isAvailable(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *daemon = bus.interface();
    return daemon->isServiceRegistered(UDisks::service).value()
           || daemon->activatableServiceNames().value().contains(UDisks::service);
}

void UDisksCardWatcher::start()
{
    const QString manager = UDisks::objectManagerInterface;
    m_bus.connect(UDisks::service, UDisks::rootPath, manager, QStringLiteral("InterfacesAdded"),
                  this, SLOT(takeInterfacesAdded(QDBusMessage)));
    m_bus.connect(UDisks::service, UDisks::rootPath, manager, QStringLiteral("InterfacesRemoved"),
                  this, SLOT(takeInterfacesRemoved(QDBusMessage)));
    // Every object's property changes (an empty path matches them all).
    m_bus.connect(UDisks::service, QString(), UDisks::propertiesInterface, QStringLiteral("PropertiesChanged"),
                  this, SLOT(takePropertiesChanged(QDBusMessage)));
    // UDisks2 restarted: its objects are new.
    auto *restarts = new QDBusServiceWatcher(UDisks::service, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(restarts, &QDBusServiceWatcher::serviceRegistered, this, &UDisksCardWatcher::fetchObjects);
    fetchObjects();
}

void UDisksCardWatcher::fetchObjects()
{
    const QDBusMessage request = QDBusMessage::createMethodCall(UDisks::service, UDisks::rootPath,
                                                                UDisks::objectManagerInterface,
                                                                QStringLiteral("GetManagedObjects"));
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &UDisksCardWatcher::takeObjects);
}

void UDisksCardWatcher::takeObjects(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcUDisks) << "cannot list UDisks2's objects:" << reply.errorMessage();
        publishVolumes();
        return;
    }
    m_objects.clear();
    const QDBusArgument objects = reply.arguments().first().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        UDisks::InterfaceProperties interfaces;
        objects.beginMapEntry();
        objects >> path >> interfaces;
        objects.endMapEntry();
        m_objects.insert(path.path(), interfaces);
    }
    objects.endMap();
    publishVolumes();
}

void UDisksCardWatcher::takeInterfacesAdded(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString path = arguments[0].value<QDBusObjectPath>().path();
    const UDisks::InterfaceProperties added = UDisks::interfaceProperties(arguments[1]);
    UDisks::InterfaceProperties &object = m_objects[path];
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        object.insert(it.key(), it.value());
    publishVolumes();
}

void UDisksCardWatcher::takeInterfacesRemoved(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString path = arguments[0].value<QDBusObjectPath>().path();
    auto object = m_objects.find(path);
    if (object == m_objects.end())
        return;
    for (const QString &interface : arguments[1].toStringList())
        object->remove(interface);
    if (object->isEmpty())
        m_objects.erase(object);
    publishVolumes();
}

void UDisksCardWatcher::takePropertiesChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString interface = arguments[0].toString();
    if (interface != UDisks::filesystemInterface && interface != UDisks::blockInterface
        && interface != UDisks::driveInterface)
        return;
    auto object = m_objects.find(message.path());
    if (object == m_objects.end())
        return;
    QVariantMap &properties = (*object)[interface];
    QVariantMap changed;
    arguments[1].value<QDBusArgument>() >> changed;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        properties.insert(it.key(), it.value());
    if (arguments.size() > 2) {
        for (const QString &name : arguments[2].toStringList())
            properties.remove(name);
    }
    publishVolumes();
}

void UDisksCardWatcher::publishVolumes()
{
    QList<CardVolume> volumes;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (!it->contains(UDisks::filesystemInterface) || !it->contains(UDisks::blockInterface))
            continue;
        if (const auto volume = volumeOf(it.key(), it.value(), m_objects))
            volumes.append(*volume);
    }
    setMountedVolumes(volumes);
}
