#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Names and value helpers for talking to UDisks2 over D-Bus.
namespace UDisks {

inline const QString service = QStringLiteral("org.freedesktop.UDisks2");
inline const QString rootPath = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
inline const QString deviceBusyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
inline const QString failedError = QStringLiteral("org.freedesktop.UDisks2.Error.Failed");
inline const QString notMountedError = QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted");

// Interface name -> its properties, for one object.
using InterfaceProperties = QMap<QString, QVariantMap>;

// A D-Bus "ay" as UDisks2 sends paths: the bytes without the closing NUL.
QByteArray bytes(const QVariant &value);
// A D-Bus "aay" (Filesystem.MountPoints), each without its closing NUL.
QList<QByteArray> bytesList(const QVariant &value);
// An "a{sa{sv}}" received inside a message.
InterfaceProperties interfaceProperties(const QVariant &value);
// An "o" property; empty for the root path "/", which UDisks2 uses for none.
QString objectPath(const QVariant &value);

} // namespace UDisks
