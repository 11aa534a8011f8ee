#pragma once

#include "core/presets/transfer_preset.h"

#include "gui/widgets/surface_combo_box.h"

// The card's preset selector: one item per preset (value: its id), each name
// on one elided line followed by a "Built-in" pill for system presets.
class PresetDropdown : public SurfaceComboBox
{
    Q_OBJECT

public:
    explicit PresetDropdown(QWidget *parent = nullptr);

    // Refills the items without reporting a pick; shows `selectedId` when a
    // preset has it, else the first preset, else nothing.
    void setPresets(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId);
    QString currentPresetId() const;

signals:
    // The user picked an item, also the one already shown.
    void presetPicked(const QString &id);

protected:
    void paintCurrentItem(QPainter &painter, const QRect &area) override;
};
