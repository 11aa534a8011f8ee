#include "core/cards/udisks.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace UDisks {

namespace {

QByteArray withoutClosingNul(QByteArray value)
{
    while (value.endsWith('\0'))
        value.chop(1);
    return value;
}

} // namespace

QByteArray bytes(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QByteArray result;
        value.value<QDBusArgument>() >> result;
        return withoutClosingNul(result);
    }
    return withoutClosingNul(value.toByteArray());
}

QList<QByteArray> bytesList(const QVariant &value)
{
    QList<QByteArray> list;
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> list;
    } else {
        list = value.value<QList<QByteArray>>();
    }
    for (QByteArray &entry : list)
        entry = withoutClosingNul(entry);
    return list;
}

InterfaceProperties interfaceProperties(const QVariant &value)
{
    InterfaceProperties properties;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> properties;
    return properties;
}

QString objectPath(const QVariant &value)
{
    const QString path = value.value<QDBusObjectPath>().path();
    return path == QLatin1String("/") ? QString() : path;
}

} // namespace UDisks
