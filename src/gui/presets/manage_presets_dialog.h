#pragma once

#include "core/presets/transfer_preset.h"
#include "gui/widgets/rounded_dialog.h"

#include <functional>
#include <optional>

class PresetStore;
class QPushButton;
class QScrollArea;

// Lists every preset and lets the user select, create, edit and delete them.
// Works on the store directly and gives nothing back.
class ManagePresetsDialog : public RoundedDialog
{
    Q_OBJECT

public:
    // Opens the preset editor: the preset to edit or none to create; gives the
    // saved preset or none when cancelled.
    using EditorOpener =
        std::function<std::optional<TransferPreset>(QWidget *parent, const std::optional<TransferPreset> &preset)>;

    // Asks whether to delete the preset; true to go ahead.
    using DeleteConfirmer = std::function<bool(QWidget *parent, const TransferPreset &preset)>;

    explicit ManagePresetsDialog(PresetStore &store, QWidget *parent = nullptr);

    // Replaces the editor, e.g. in tests; an empty function restores it.
    void setEditorOpener(EditorOpener opener);
    // Replaces the delete question, e.g. in tests; an empty function restores it.
    void setDeleteConfirmer(DeleteConfirmer confirmer);

private:
    // Rebuilds the list from the store; called after each of the dialog's own
    // actions, not on every change of the store.
    void rebuild();
    std::optional<TransferPreset> openPresetEditor(const std::optional<TransferPreset> &preset);
    void selectPreset(const QString &id);
    void editPreset(const TransferPreset &preset);
    void deletePreset(const TransferPreset &preset);
    void newPreset();

    PresetStore &m_store;
    EditorOpener m_editorOpener;
    DeleteConfirmer m_deleteConfirmer;
    QScrollArea *m_scroll;
    QPushButton *m_closeButton;
    QPushButton *m_newButton;
};
