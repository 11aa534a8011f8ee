#pragma once

#include "core/io/file_writer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The stored application settings ("app_settings.json"), keys in file order.
struct AppSettings
{
    bool rememberSdPreset = false;
    bool sdAutoStartNextTime = false;
    bool sdImportFullCard = false;
    std::optional<QString> sdPreferredPresetId; // none: null in the file
    bool startMinimizedToTray = false;
    bool hasSeenOnboarding = false;

    bool operator==(const AppSettings &) const = default;
};

// Reads and writes "app_settings.json" in the application data folder.
class AppSettingsFile
{
public:
    // The settings in the file, or nullopt when the folder cannot be made, the
    // file is missing or unreadable, or its text is not a JSON object.
    static std::optional<AppSettings> read();
    static std::optional<AppSettings> decode(const QByteArray &text);
    static QByteArray encode(const AppSettings &settings);

    // "startMinimizedToTray" as the entry sequence reads it: off on any failure.
    static bool readStartMinimizedSetting();

    // Reads on a background thread and hands the result to `done` on the
    // GUI thread, where `context` lives (dropped when `context` is gone first).
    static void readLater(QObject *context, std::function<void(std::optional<AppSettings>)> done);

    // Rewrites the whole file on the writer's thread; failures are ignored.
    void save(const AppSettings &settings);
    void waitForPendingWrites();

private:
    FileWriter m_writer;
};
