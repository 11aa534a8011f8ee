/*
 * Keeps the presets in list order together with the id of the selected one, and starts with two
 * presets, Basic selected. The getters return copies, so a caller changes a preset by passing an
 * edited copy to updatePreset(). changed() is emitted after a change has been made, so a listener
 * reads the new state.
 */
#include "services/preset_store.h"

// In-memory store; the presets file is not read or written yet.

PresetStore::PresetStore(QObject *parent)
    : QObject(parent)
{
    FileContent content = readPresetsFile();
    m_presets = content.presets;
    m_selectedPresetId = content.selectedPresetId;
}

PresetStore::FileContent PresetStore::readPresetsFile()
{
    TransferPreset basic;
    basic.id = QStringLiteral("basic");
    basic.name = QStringLiteral("Basic");
    basic.isSystemPreset = true;
    basic.isEditable = false;
    basic.isDeletable = false;
    TransferPreset custom;
    custom.id = QStringLiteral("default");
    custom.name = QStringLiteral("Custom");
    return {{basic, custom}, basic.id};
}

PresetStore::~PresetStore() = default;

QList<TransferPreset> PresetStore::presets() const { return m_presets; }

QList<TransferPreset> PresetStore::customPresets() const
{
    QList<TransferPreset> custom;
    for (const auto &preset : m_presets) {
        if (!preset.isSystemPreset)
            custom.append(preset);
    }
    return custom;
}

// Falls back to the first preset when no id is set or the id matches nothing, so the result is
// empty only for an empty list.
std::optional<TransferPreset> PresetStore::selectedPreset() const
{
    for (const auto &preset : m_presets) {
        if (m_selectedPresetId && preset.id == *m_selectedPresetId)
            return preset;
    }
    if (m_presets.isEmpty())
        return std::nullopt;
    return m_presets.first();
}

std::optional<QString> PresetStore::selectedPresetId() const { return m_selectedPresetId; }

// An empty or unknown id leaves the selection as it was, without a signal.
void PresetStore::selectPreset(const std::optional<QString> &id)
{
    if (!id)
        return;
    for (const auto &preset : m_presets) {
        if (preset.id == *id) {
            m_selectedPresetId = id;
            emit changed();
            return;
        }
    }
}

// The id should be new to the list, because updatePreset() and selectedPreset() stop at the first
// match.
void PresetStore::addPreset(const TransferPreset &preset)
{
    m_presets.append(preset);
    emit changed();
}

void PresetStore::updatePreset(const TransferPreset &preset)
{
    for (auto &existing : m_presets) {
        if (existing.id == preset.id) {
            // The stored preset's flags decide, not those passed in, so a caller cannot unlock a
            // system preset by sending changed flags.
            if (existing.isSystemPreset && !existing.isEditable)
                return;
            existing = preset;
            emit changed();
            return;
        }
    }
}

void PresetStore::deletePreset(const QString &id)
{
    // Needs both conditions: a system preset stays even if it is marked deletable.
    const auto removed = m_presets.removeIf([&](const TransferPreset &preset) {
        return preset.id == id && !preset.isSystemPreset && preset.isDeletable;
    });
    if (removed > 0)
        emit changed();
}
