/*
 * Shows the presets in a scrolling list and passes the user's actions on to the store. Each row
 * signals a request, the matching method asks the editor or the delete question where needed,
 * changes the store and then calls rebuild(). rebuild() reads presets and selection afresh, so the
 * list has no state of its own to keep in step. A cancelled editor or question leaves both store
 * and list untouched.
 */
#include "gui/presets/manage_presets_dialog.h"

#include "core/presets/preset_store.h"
#include "gui/style/theme.h"
#include "gui/presets/preset_editor_dialog.h"
#include "gui/presets/preset_row.h"
#include "gui/widgets/confirm_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // With the border off, the one-pixel-high frame shows just its background colour as the line.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::css(Theme::border)));
    return line;
}

} // namespace

ManagePresetsDialog::ManagePresetsDialog(PresetStore &store, QWidget *parent)
    : RoundedDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("managePresetsDialog"));
    setWindowTitle(tr("Presets"));
    resize(520, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::spaceXl, Theme::spaceL, Theme::spaceXl, Theme::spaceL);
    layout->setSpacing(Theme::spaceM);
    layout->addWidget(makeTitle(windowTitle(), this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setProperty("kind", QStringLiteral("text"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    m_newButton = new QPushButton(tr("New preset"), this);
    m_newButton->setObjectName(QStringLiteral("newPresetButton"));
    connect(m_newButton, &QPushButton::clicked, this, &ManagePresetsDialog::newPreset);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_newButton);
    layout->addLayout(buttons);

    // Must come last, since rebuild() uses the scroll area and both buttons.
    rebuild();
}

void ManagePresetsDialog::setEditorOpener(EditorOpener opener)
{
    m_editorOpener = std::move(opener);
}

void ManagePresetsDialog::setDeleteConfirmer(DeleteConfirmer confirmer)
{
    m_deleteConfirmer = std::move(confirmer);
}

void ManagePresetsDialog::rebuild()
{
    // The row that asked for this may still be delivering its click, so the
    // old list is detached now and deleted once control is back in the loop.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();

    // Created without a parent, as the scroll area takes ownership in setWidget() below.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("presetList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(2);

    const QList<TransferPreset> presets = m_store.presets();
    const std::optional<QString> selectedId = m_store.selectedPresetId();
    if (presets.isEmpty()) {
        auto *empty = new QLabel(tr("No presets"), list);
        empty->setObjectName(QStringLiteral("noPresetsLabel"));
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));
        column->addWidget(empty);
    }
    for (int i = 0; i < presets.size(); ++i) {
        const TransferPreset &preset = presets[i];
        // Dividers go between rows, so three presets get two.
        if (i > 0)
            column->addWidget(divider(list));
        // With no selected id the test is false for every row, and none is marked.
        auto *row = new PresetRow(preset, selectedId && *selectedId == preset.id, list);
        // The handlers run long after this loop, so they capture copies of the id or preset rather
        // than references into the local list.
        connect(row, &PresetRow::selectRequested, this, [this, id = preset.id] { selectPreset(id); });
        connect(row, &PresetRow::editRequested, this, [this, preset] { editPreset(preset); });
        connect(row, &PresetRow::deleteRequested, this, [this, preset] { deletePreset(preset); });
        column->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    m_scroll->setWidget(list);
    // The new rows would join the end of the tab chain: keep them before
    // the buttons at the bottom.
    QWidget *last = nullptr;
    // Keeps the last widget found that accepts Tab focus, which is where the chain is joined to
    // the buttons.
    for (QWidget *widget : list->findChildren<QWidget *>()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            last = widget;
    }
    // With no focusable widget in the list there is nothing to reorder, and Close and New preset
    // keep their present order.
    if (last) {
        QWidget::setTabOrder(last, m_closeButton);
        QWidget::setTabOrder(m_closeButton, m_newButton);
    }
}

std::optional<TransferPreset> ManagePresetsDialog::openPresetEditor(const std::optional<TransferPreset> &preset)
{
    // An empty std::function tests false, in which case the built-in editor is used. Editing and
    // creating both come through here, so a replacement covers both.
    return m_editorOpener ? m_editorOpener(this, preset) : PresetEditorDialog::edit(this, preset);
}

void ManagePresetsDialog::selectPreset(const QString &id)
{
    m_store.selectPreset(id);
    // The selection mark is set when a row is built, so the rows are rebuilt to move it.
    rebuild();
}

void ManagePresetsDialog::editPreset(const TransferPreset &preset)
{
    // No value means the editor was cancelled, and the store is not touched.
    if (const std::optional<TransferPreset> edited = openPresetEditor(preset)) {
        m_store.updatePreset(*edited);
        rebuild();
    }
}

void ManagePresetsDialog::deletePreset(const TransferPreset &preset)
{
    // A preset holds a team's whole set-up; one stray click must not lose it.
    bool confirmed = false;
    // A replacement decides alone, and the built-in question is not shown.
    if (m_deleteConfirmer) {
        confirmed = m_deleteConfirmer(this, preset);
    } else {
        ConfirmDialog question(tr("Delete preset?"),
                               tr("\u201c%1\u201d and its destination, template and filters will be gone.").arg(preset.name),
                               tr("Delete"), this);
        question.setObjectName(QStringLiteral("deletePresetDialog"));
        // Any result other than Accepted counts as a no.
        confirmed = question.exec() == QDialog::Accepted;
    }
    if (!confirmed)
        return;
    // The preset is still valid after this call: it refers to the copy held by the row's handler,
    // and rebuild() delays deleting that row.
    m_store.deletePreset(preset.id);
    rebuild();
}

void ManagePresetsDialog::newPreset()
{
    // Passing no preset asks the editor to create one. It reaches the store only if the editor
    // returns it.
    if (const std::optional<TransferPreset> created = openPresetEditor(std::nullopt)) {
        m_store.addPreset(*created);
        rebuild();
    }
}
