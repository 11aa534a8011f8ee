#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"
#include "core/presets/transfer_preset.h"

#include <QWidget>

#include <optional>

class ElidedLabel;
class FlowLayout;
class PathTile;
class PresetDropdown;
class PresetStore;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SmallChipButton;
class TransferEngine;

// The home screen's panel that sets up a transfer and hands it to the engine.
// It owns only the source and destination paths; presets are read from the
// store afresh whenever it announces a change.
class TransferCard : public QWidget
{
    Q_OBJECT

public:
    TransferCard(PresetStore &presetStore, TransferEngine &engine, QWidget *parent = nullptr);

    // Duplicate rule and sort mode of a job set up while no preset is selected.
    void setDefaults(DuplicateAction duplicateAction, SortMode sortMode);
    // The SD automation status line; shown only when not blank.
    void setSdStatusLine(const QString &line);

    std::optional<QString> sourcePath() const { return m_sourcePath; }
    std::optional<QString> destinationPath() const { return m_destinationPath; }

signals:
    // The "Advanced" button: the host opens or closes its settings panel.
    void openAdvancedRequested();

private:
    QWidget *buildContent();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildStatusLine(QWidget *parent);
    QWidget *buildPresetRow(QWidget *parent);

    // Redraws what depends on the store: selector, quick presets, badges, hint.
    void refreshFromStore();
    void refreshQuickPresets(const QList<TransferPreset> &presets);
    void refreshBadges(const std::optional<TransferPreset> &selected);
    // Redraws what depends on the two paths.
    void refreshPaths();

    void pickSource();
    void pickDestination();
    void pickPreset(const QString &id);
    void applyPresetDestinationIfPossible();
    void openManagePresets();
    void runQuickPreset(const TransferPreset &preset);
    QString destinationHint() const;
    void handJobToEngine(bool startNow);

    PresetStore &m_presetStore;
    TransferEngine &m_engine;
    DuplicateAction m_defaultDuplicateAction = DuplicateAction::rename;
    SortMode m_defaultSortMode = SortMode::none;
    std::optional<QString> m_sourcePath;
    std::optional<QString> m_destinationPath;

    QWidget *m_statusBox = nullptr;
    ElidedLabel *m_statusLabel = nullptr;
    PresetDropdown *m_presetDropdown = nullptr;
    SmallChipButton *m_manageButton = nullptr;
    QLabel *m_quickHeading = nullptr;
    QWidget *m_quickRow = nullptr;
    QHBoxLayout *m_quickLayout = nullptr;
    PathTile *m_sourceTile = nullptr;
    PathTile *m_destinationTile = nullptr;
    FlowLayout *m_badgeLayout = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_queueButton = nullptr;
};
