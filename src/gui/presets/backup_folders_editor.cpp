/*
 * Edits a short list of folder paths, one row of widgets per path. The line edits in m_edits hold
 * the data, and folders() reads them when asked. addRow() and removeRow() keep that list in step
 * with the visible rows and then refresh the add button, which shows only while there is room.
 */
#include "gui/presets/backup_folders_editor.h"

#include "core/transfer/transfer_job.h"
#include "gui/style/theme.h"
#include "gui/widgets/folder_picker.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BackupFoldersEditor::BackupFoldersEditor(const QStringList &folders, QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout)
    , m_addButton(new QPushButton(tr("Add backup folder"), this))
{
    setObjectName(QStringLiteral("backupFoldersEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *label = makeStyledLabel(tr("Backup base folders (optional, up to three)"), Theme::fontSecondary + 1,
                                    QFont::Normal, Theme::secondaryText, this);
    label->setWordWrap(true);
    column->addWidget(label);
    m_rows->setSpacing(Theme::spaceXs);
    column->addLayout(m_rows);
    column->addSpacing(4);
    m_addButton->setObjectName(QStringLiteral("addBackupButton"));
    m_addButton->setProperty("kind", QStringLiteral("outlined"));
    m_addButton->setProperty("size", QStringLiteral("small"));
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        addRow({});
        // addRow() appends the new edit, so the last one is the row just made, ready for typing.
        m_edits.last()->setFocus();
    });
    column->addWidget(m_addButton, 0, Qt::AlignLeft);
    // Folders beyond the limit get no row, so folders() does not return them either.
    for (const QString &folder : folders.mid(0, maxBackupDestinations))
        addRow(folder);
    // addRow() does this too, but an empty list never calls it.
    refreshAddButton();
}

QStringList BackupFoldersEditor::folders() const
{
    QStringList result;
    for (const QLineEdit *edit : m_edits) {
        if (!edit->text().trimmed().isEmpty())
            result.append(edit->text().trimmed());
    }
    return result;
}

void BackupFoldersEditor::addRow(const QString &text)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::spaceXs);
    auto *edit = new QLineEdit(text, row);
    edit->setObjectName(QStringLiteral("backupEdit"));
    edit->setPlaceholderText(tr("Choose a folder on another drive"));
    auto *pick = new QPushButton(tr("Pick"), row);
    pick->setObjectName(QStringLiteral("pickBackupButton"));
    pick->setProperty("kind", QStringLiteral("outlined"));
    // The button and the edit it fills belong to the same row and are destroyed with it.
    connect(pick, &QPushButton::clicked, this, [this, edit] { pickFor(edit); });
    auto *remove = new IconButton(Icons::Shape::cross, Theme::secondaryText, tr("Remove this backup folder"), row);
    remove->setObjectName(QStringLiteral("removeBackupButton"));
    remove->setDiameter(30);
    connect(remove, &QAbstractButton::clicked, this, [this, row] { removeRow(row); });
    layout->addWidget(edit, 1);
    layout->addWidget(pick, 0, Qt::AlignBottom);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    m_rows->addWidget(row);
    m_edits.append(edit);
    refreshAddButton();
}

void BackupFoldersEditor::removeRow(QWidget *row)
{
    // The edit must leave the list before its row is deleted, or folders() would later read a
    // dangling pointer. Each row holds one line edit, so findChild() finds the right one.
    m_edits.removeOne(row->findChild<QLineEdit *>());
    m_rows->removeWidget(row);
    // The click that asked is still being delivered by the row's button.
    row->hide();
    row->deleteLater();
    refreshAddButton();
}

void BackupFoldersEditor::pickFor(QLineEdit *edit)
{
    // When no folder comes back, the text already in the row is kept.
    if (const std::optional<QString> folder = FolderPicker::pick(this, FolderPicker::Purpose::destination))
        edit->setText(*folder);
}

void BackupFoldersEditor::refreshAddButton()
{
    // Blank rows count towards the limit as well, although folders() leaves them out.
    m_addButton->setVisible(m_edits.size() < maxBackupDestinations);
}
