/*
 * Checks that the preset management dialog mirrors the preset store and passes user actions back
 * to it. Each test starts from a new store holding two presets, "basic" and "default", with
 * "basic" selected. Tests click rows or buttons, then compare the rows found in the dialog with
 * the store's contents. The editor and the delete question are replaced by callbacks where a test
 * needs a fixed answer; one test lets the real question open and answers it from a timer. Rows are
 * made anew when the store changes, so the helpers look them up on every call.
 */
#include "core/presets/preset_store.h"
#include "gui/widgets/elided_label.h"
#include "gui/presets/manage_presets_dialog.h"
#include "gui/presets/preset_row.h"
#include "gui/widgets/confirm_dialog.h"
#include "gui/widgets/pill_label.h"
#include "support/temp_data_folder.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fields not set here keep the defaults of TransferPreset, which the dialog summarises as "Base:
// Manual" and "Sort: None".
TransferPreset userPreset(const QString &id, const QString &name, const QStringList &extensions = {})
{
    TransferPreset preset;
    preset.id = id;
    preset.name = name;
    preset.includeExtensions = extensions;
    return preset;
}

// Asks the dialog afresh each time. Don't keep a returned pointer across a click or a store
// change, since the row may have been replaced. The order is that of the dialog's children, and
// the tests compare it with the store's order.
QList<PresetRow *> rows(ManagePresetsDialog &dialog)
{
    return dialog.findChildren<PresetRow *>();
}

// Gives null for an unknown id. Most callers dereference the result at once, so the id must belong
// to a row currently in the dialog.
PresetRow *row(ManagePresetsDialog &dialog, const QString &id)
{
    for (PresetRow *candidate : rows(dialog)) {
        if (candidate->presetId() == id)
            return candidate;
    }
    return nullptr;
}

QString summary(PresetRow *row)
{
    return row->findChild<ElidedLabel *>(QStringLiteral("presetSummary"))->text();
}

QStringList rowIds(ManagePresetsDialog &dialog)
{
    QStringList ids;
    for (PresetRow *candidate : rows(dialog))
        ids.append(candidate->presetId());
    return ids;
}

// Gives an empty string when no row is marked and a phrase that matches no id when several are.
// Comparing the result with one id thus also proves that exactly one row is marked.
QString selectedRowId(ManagePresetsDialog &dialog)
{
    QString selected;
    for (PresetRow *candidate : rows(dialog)) {
        if (candidate->isSelectedPreset()) {
            if (!selected.isEmpty())
                return QStringLiteral("more than one");
            selected = candidate->presetId();
        }
    }
    return selected;
}

} // namespace

class TestManagePresets : public QObject
{
    Q_OBJECT

private:
    // A fresh data folder per test: the store writes presets.json.
    std::unique_ptr<TestSupport::TempDataFolder> m_home;
    // Declared after the folder it writes to, so it would also be destroyed before it.
    std::unique_ptr<PresetStore> m_store;

private slots:
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
        m_store = std::make_unique<PresetStore>();
        // The presets need not be there as soon as the store is constructed, so this waits for
        // them. Without it, a test could start on an empty list.
        QTRY_VERIFY(!m_store->presets().isEmpty());
    }

    void cleanup()
    {
        // The store goes first so that it no longer exists when its folder is removed.
        m_store.reset();
        m_home.reset();
    }

    void rowsFollowStore()
    {
        // Four and five extensions sit on either side of the summary's limit: four are listed in
        // full, a fifth turns into an ellipsis.
        m_store->addPreset(userPreset(QStringLiteral("four"), QStringLiteral("Four"),
                                      {".cr3", ".arw", ".jpg", ".mp4"}));
        TransferPreset five = userPreset(QStringLiteral("five"), QStringLiteral("Five"),
                                         {".cr3", ".arw", ".jpg", ".mp4", ".mov"});
        five.baseDestinationPath = QStringLiteral("/Volumes/Media");
        five.sortMode = SortMode::byDate;
        m_store->addPreset(five);
        TransferPreset locked = userPreset(QStringLiteral("locked"), QStringLiteral("Locked"));
        // Separates the two buttons: a preset that cannot be deleted can still be edited, unlike
        // the built-in one, which has neither button.
        locked.isDeletable = false;
        m_store->addPreset(locked);

        ManagePresetsDialog dialog(*m_store);
        // The two initial presets come first, then the added ones in the order they were added.
        QCOMPARE(rowIds(dialog), (QStringList{"basic", "default", "four", "five", "locked"}));

        PresetRow *basic = row(dialog, QStringLiteral("basic"));
        // The built-in preset's name once, with a badge that does not repeat it.
        QCOMPARE(basic->findChild<ElidedLabel *>(QStringLiteral("presetName"))->text(), QStringLiteral("Basic"));
        QCOMPARE(basic->findChild<PillLabel *>(QStringLiteral("builtInBadge"))->text(), QStringLiteral("Built-in"));
        QVERIFY(!basic->findChild<QWidget *>(QStringLiteral("editButton")));
        QVERIFY(!basic->findChild<QWidget *>(QStringLiteral("deleteButton")));
        QCOMPARE(summary(basic), QStringLiteral("Base: Manual \u2022 Sort: None \u2022 Ext: All"));

        PresetRow *custom = row(dialog, QStringLiteral("default"));
        QVERIFY(!custom->findChild<QWidget *>(QStringLiteral("builtInBadge")));
        QCOMPARE(custom->findChild<QWidget *>(QStringLiteral("editButton"))->toolTip(), QStringLiteral("Edit"));
        QCOMPARE(custom->findChild<QWidget *>(QStringLiteral("deleteButton"))->toolTip(), QStringLiteral("Delete"));

        QCOMPARE(summary(row(dialog, QStringLiteral("four"))),
                 QStringLiteral("Base: Manual \u2022 Sort: None \u2022 Ext: .cr3, .arw, .jpg, .mp4"));
        QCOMPARE(summary(row(dialog, QStringLiteral("five"))),
                 QStringLiteral("Base: /Volumes/Media \u2022 Sort: Date \u2022 Ext: .cr3, .arw, .jpg, .mp4\u2026"));

        PresetRow *lockedRow = row(dialog, QStringLiteral("locked"));
        QVERIFY(lockedRow->findChild<QWidget *>(QStringLiteral("editButton")));
        QVERIFY(!lockedRow->findChild<QWidget *>(QStringLiteral("deleteButton")));
        // Adding three presets did not move the selection.
        QCOMPARE(selectedRowId(dialog), QStringLiteral("basic"));
    }

    void clickingRowSelects()
    {
        ManagePresetsDialog dialog(*m_store);
        dialog.show();
        // Created after the dialog, so it counts only what the clicks cause.
        QSignalSpy changes(m_store.get(), &PresetStore::changed);
        QTest::mouseClick(row(dialog, QStringLiteral("default")), Qt::LeftButton);
        QCOMPARE(m_store->selectedPresetId(), std::optional<QString>(QStringLiteral("default")));
        QCOMPARE(selectedRowId(dialog), QStringLiteral("default"));
        QVERIFY(dialog.isVisible()); // a selection does not close the dialog

        // Selecting the selected row again is passed on to the store as well.
        QTest::mouseClick(row(dialog, QStringLiteral("default")), Qt::LeftButton);
        // One signal per click, even though the second click left the selected id as it was.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(selectedRowId(dialog), QStringLiteral("default"));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("kept") << false;
        QTest::newRow("deleted") << true;
    }

    void deletingAsksFirst()
    {
        QFETCH(bool, answer);
        // Selects the preset about to be deleted, so the "deleted" row also covers moving the
        // selection.
        m_store->selectPreset(QStringLiteral("default"));
        ManagePresetsDialog dialog(*m_store);
        QStringList asked;
        // Stands in for the modal question, so the click returns without waiting for a user. It
        // records the name it was asked about and answers with the row's value.
        dialog.setDeleteConfirmer([&](QWidget *, const TransferPreset &preset) {
            asked << preset.name;
            return answer;
        });
        QTest::mouseClick(row(dialog, QStringLiteral("default"))->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        // The preset with the id "default" is named "Custom". Comparing the whole list also proves
        // the question came only once.
        QCOMPARE(asked, QStringList{QStringLiteral("Custom")});
        if (answer) {
            // The selected one went: the mark moves to the first.
            QCOMPARE(rowIds(dialog), QStringList{"basic"});
            QCOMPARE(selectedRowId(dialog), QStringLiteral("basic"));
            QCOMPARE(m_store->presets().size(), 1);
        } else {
            QCOMPARE(rowIds(dialog), (QStringList{"basic", "default"}));
            QCOMPARE(selectedRowId(dialog), QStringLiteral("default"));
        }
    }

    void deleteQuestionDefaultsToCancel()
    {
        ManagePresetsDialog dialog(*m_store);
        dialog.show();
        bool asked = false;
        // Queued before the click because the click does not return while the modal question is
        // open. The question's own event loop runs this callback, which answers it and lets the
        // click finish.
        QTimer::singleShot(0, this, [&] {
            auto *question = qobject_cast<ConfirmDialog *>(QApplication::activeModalWidget());
            asked = question && question->objectName() == QStringLiteral("deletePresetDialog");
            // With no question on screen, "asked" stays false and the check after the click fails.
            if (!question)
                return;
            QVERIFY(question->cancelButton()->isDefault());
            QVERIFY(question->windowTitle().startsWith(QStringLiteral("Delete")));
            QTest::keyClick(question, Qt::Key_Return); // Enter answers with the default: Cancel
        });
        QTest::mouseClick(row(dialog, QStringLiteral("default"))->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QVERIFY(asked);
        // Both presets remain, so Enter did not delete anything.
        QCOMPARE(m_store->presets().size(), 2);
    }

    void newPresetIsAppendedWithoutSelecting()
    {
        ManagePresetsDialog dialog(*m_store);
        QList<std::optional<TransferPreset>> editorInputs;
        // The opener gets the preset to edit, or an empty optional for a new one. What it returns
        // is what the dialog stores; here that is a finished preset with its own id.
        dialog.setEditorOpener([&](QWidget *, const std::optional<TransferPreset> &preset) {
            editorInputs.append(preset);
            return std::optional<TransferPreset>(userPreset(QStringLiteral("new"), QStringLiteral("New one")));
        });
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("newPresetButton")), Qt::LeftButton);
        QCOMPARE(editorInputs.size(), 1);
        QVERIFY(!editorInputs.first().has_value());
        QCOMPARE(rowIds(dialog), (QStringList{"basic", "default", "new"}));
        // The new preset is last in the list, yet the mark stays on "basic".
        QCOMPARE(selectedRowId(dialog), QStringLiteral("basic"));
        QCOMPARE(m_store->presets().last().name, QStringLiteral("New one"));
    }

    void cancelledEditorChangesNothing_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new preset") << false;
        QTest::newRow("edit") << true;
    }

    void cancelledEditorChangesNothing()
    {
        QFETCH(bool, editing);
        ManagePresetsDialog dialog(*m_store);
        int opened = 0;
        dialog.setEditorOpener([&](QWidget *, const std::optional<TransferPreset> &) {
            ++opened;
            // An empty optional means the editor was cancelled.
            return std::optional<TransferPreset>();
        });
        QSignalSpy changes(m_store.get(), &PresetStore::changed);
        // Both ways into the editor run through the same checks: the row's edit button and the
        // dialog's new button.
        QWidget *button = editing ? row(dialog, QStringLiteral("default"))->findChild<QWidget *>(QStringLiteral("editButton"))
                                  : dialog.findChild<QWidget *>(QStringLiteral("newPresetButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 1);
        // No signal at all, so a cancelled edit must not write the unchanged preset back to the
        // store.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rowIds(dialog), (QStringList{"basic", "default"}));
    }

    void editUpdatesInPlace()
    {
        TransferPreset custom = m_store->presets().at(1);
        // A base folder is set first so that clearing it in the editor gives a visible change,
        // from the path back to "Manual".
        custom.baseDestinationPath = QStringLiteral("/Volumes/Backup");
        m_store->updatePreset(custom);
        // A preset after the edited one shows that the edit keeps its place: removing and
        // appending it would give "basic", "last", "default".
        m_store->addPreset(userPreset(QStringLiteral("last"), QStringLiteral("Last")));
        ManagePresetsDialog dialog(*m_store);
        // "Base: " has 6 characters, the path 15 and the space after it 1, which makes 22.
        QCOMPARE(summary(row(dialog, QStringLiteral("default"))).left(22), QStringLiteral("Base: /Volumes/Backup "));

        std::optional<TransferPreset> given;
        dialog.setEditorOpener([&](QWidget *, const std::optional<TransferPreset> &preset) {
            given = preset;
            // The edited copy keeps the id, which is how the store finds the preset to replace.
            TransferPreset edited = *preset;
            edited.name = QStringLiteral("Renamed");
            edited.baseDestinationPath.clear();
            return std::optional<TransferPreset>(edited);
        });
        QTest::mouseClick(row(dialog, QStringLiteral("default"))->findChild<QWidget *>(QStringLiteral("editButton")),
                          Qt::LeftButton);
        QVERIFY(given.has_value());
        QCOMPARE(given->id, QStringLiteral("default"));
        QCOMPARE(rowIds(dialog), (QStringList{"basic", "default", "last"}));
        QCOMPARE(m_store->presets().at(1).name, QStringLiteral("Renamed"));
        QVERIFY(summary(row(dialog, QStringLiteral("default"))).startsWith(QStringLiteral("Base: Manual \u2022")));
    }

    void rowsComeBeforeButtonsInTabOrder()
    {
        ManagePresetsDialog dialog(*m_store);
        // Qt puts newly created widgets at the end of the focus chain, so rebuilt rows would land
        // behind the Close and New buttons unless the dialog orders them again. Clicking the row
        // already selected is enough to cause the rebuild.
        QTest::mouseClick(row(dialog, QStringLiteral("basic")), Qt::LeftButton); // rows made anew
        QWidget *lastRowButton = row(dialog, QStringLiteral("default"))->findChild<QWidget *>(QStringLiteral("deleteButton"));
        QWidget *close = dialog.findChild<QWidget *>(QStringLiteral("closeButton"));
        // The focus chain includes widgets that don't take focus, so this demands that nothing at
        // all sits between the last row's delete button and Close.
        QCOMPARE(lastRowButton->nextInFocusChain(), close);
        QCOMPARE(close->nextInFocusChain(), dialog.findChild<QWidget *>(QStringLiteral("newPresetButton")));
    }

    void closeButtonCloses()
    {
        ManagePresetsDialog dialog(*m_store);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Closing leaves the two initial presets in the store.
        QCOMPARE(m_store->presets().size(), 2);
    }
};

QTEST_MAIN(TestManagePresets)
#include "tst_manage_presets.moc"
