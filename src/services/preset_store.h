#pragma once

#include "models/transfer_preset.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The application's single holder of presets and of the selected preset.
// Changes are made in memory, announced with changed(), then written to
// "presets.json" in the background.
class PresetStore : public QObject
{
    Q_OBJECT

public:
    explicit PresetStore(QObject *parent = nullptr); // starts loading at once
    ~PresetStore() override;

    // What a load of "presets.json" gives (Basic ensured, the defaults seeded
    // where a load seeds them), read without writing anything: for tools that
    // must leave the app's files alone.
    struct FileContent
    {
        QList<TransferPreset> presets;
        std::optional<QString> selectedPresetId;
    };
    static FileContent readPresetsFile();

    QList<TransferPreset> presets() const;
    QList<TransferPreset> customPresets() const;
    std::optional<TransferPreset> selectedPreset() const;
    std::optional<QString> selectedPresetId() const;

    void selectPreset(const std::optional<QString> &id);
    void addPreset(const TransferPreset &preset);
    void updatePreset(const TransferPreset &preset);
    void deletePreset(const QString &id);

signals:
    void changed();

private:
    QList<TransferPreset> m_presets;
    std::optional<QString> m_selectedPresetId;
};
