#pragma once

#include "core/presets/transfer_preset.h"
#include "gui/widgets/tile_button.h"

// A quick-preset tile: a sparkle (the preset filters by extension) or bolt
// icon, the preset's name, and whether its job starts now or queues.
class QuickPresetButton : public TileButton
{
    Q_OBJECT

public:
    explicit QuickPresetButton(const TransferPreset &preset, QWidget *parent = nullptr);

    QString presetId() const { return m_presetId; }
    QString name() const { return m_name; }
    QString modeText() const;
    bool showsSparkle() const { return m_filtersExtensions; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_presetId;
    QString m_name;
    bool m_filtersExtensions;
    bool m_autoStart;
};
