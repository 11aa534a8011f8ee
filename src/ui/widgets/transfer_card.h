#pragma once

#include "models/duplicate_action.h"
#include "models/sort_mode.h"

#include <QWidget>

class PresetStore;
class TransferEngine;

// The home screen's panel that sets up a transfer and hands it to the engine.
class TransferCard : public QWidget
{
    Q_OBJECT

public:
    TransferCard(PresetStore &presetStore, TransferEngine &engine, QWidget *parent = nullptr);

    // Duplicate rule and sort mode of a job set up while no preset is selected.
    void setDefaults(DuplicateAction duplicateAction, SortMode sortMode);
    // The SD automation status line; shown only when not blank.
    void setSdStatusLine(const QString &line);

signals:
    // The "Advanced" button: the host opens or closes its settings panel.
    void openAdvancedRequested();

private:
    PresetStore &m_presetStore;
    TransferEngine &m_engine;
    DuplicateAction m_defaultDuplicateAction = DuplicateAction::rename;
    SortMode m_defaultSortMode = SortMode::none;
    QString m_sdStatusLine;
};
