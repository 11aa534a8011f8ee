#pragma once

// Helpers shared by the shell's widget tests: the settings file in the
// temporary HOME each test sets, and preset records.

#include "core/presets/transfer_preset.h"
#include "core/io/app_paths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace ShellTestSupport {

inline void writeSettingsFile(const QByteArray &text)
{
    QVERIFY(QDir().mkpath(AppPaths::appDataDir()));
    QFile file(AppPaths::settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline QByteArray settingsFileText()
{
    QFile file(AppPaths::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline TransferPreset preset(const QString &id, const QString &name)
{
    TransferPreset p;
    p.id = id;
    p.name = name;
    return p;
}

} // namespace ShellTestSupport
