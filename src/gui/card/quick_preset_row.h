#pragma once

#include "core/presets/transfer_preset.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// The card's "Quick presets": a heading and one tile for each of the first
// three presets, side by side, each a third of the row. Hidden while there
// are no presets.
class QuickPresetRow : public QWidget
{
    Q_OBJECT

public:
    explicit QuickPresetRow(QWidget *parent = nullptr);

    // Makes the tiles anew and puts them between `before` and `after` in the
    // tab order, where they are seen.
    void setPresets(const QList<TransferPreset> &presets, QWidget *before, QWidget *after);

    static constexpr int tileCount = 3;

signals:
    void presetRun(const TransferPreset &preset);

private:
    QLabel *m_heading;
    QWidget *m_row;
    QHBoxLayout *m_tiles;
};
