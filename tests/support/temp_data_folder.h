#pragma once

// The one fixture for tests that touch the user's folders: a fresh temporary
// folder that stands in for HOME, the data folder ($TOVANEL_DATA_DIR, inside
// it as "data") and the XDG folders, for the lifetime of the object. Child
// processes started meanwhile (tovanel-cli, a second app) inherit the same.

#include "core/io/app_paths.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>

namespace TestSupport {

class TempDataFolder
{
public:
    TempDataFolder()
    {
        set("HOME", m_dir.path());
        set("TOVANEL_DATA_DIR", path(QStringLiteral("data")));
        set("XDG_CONFIG_HOME", path(QStringLiteral("config")));
        set("XDG_DATA_HOME", path(QStringLiteral("share")));
    }
    // Puts back what was there before, unless a newer fixture has set the
    // variable since (one made before this one is destroyed).
    ~TempDataFolder()
    {
        // Byte by byte: names that are not UTF-8 defeat QDir's removal.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(m_dir.path()).toStdString()), ignored);
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (qgetenv(it.key().constData()) != m_set.value(it.key()))
                continue;
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    TempDataFolder(const TempDataFolder &) = delete;
    TempDataFolder &operator=(const TempDataFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }

    // A path inside the temporary folder (the folder itself when empty).
    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QString dataFolder() const { return AppPaths::appDataDir(); }
    QString dataFile(const QString &name) const { return AppPaths::joinPath(dataFolder(), name); }
    QString stateFile() const { return AppPaths::stateFilePath(); }
    QString presetsFile() const { return AppPaths::presetsFilePath(); }
    QString settingsFile() const { return AppPaths::settingsFilePath(); }

    // A plain file where the data folder's parent should be: nothing can be
    // created or saved in the data folder until unblockDataFolder().
    bool blockDataFolder() const
    {
        QFile blocker(path(QStringLiteral("data")));
        return !blocker.exists() && blocker.open(QIODevice::WriteOnly);
    }
    bool unblockDataFolder() const { return QFile::remove(path(QStringLiteral("data"))); }

private:
    void set(const char *name, const QString &value)
    {
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        m_set.insert(name, value.toLocal8Bit());
        qputenv(name, value.toLocal8Bit());
    }

    QTemporaryDir m_dir;
    QHash<QByteArray, std::optional<QByteArray>> m_saved; // nullopt: was unset
    QHash<QByteArray, QByteArray> m_set;
};

} // namespace TestSupport
