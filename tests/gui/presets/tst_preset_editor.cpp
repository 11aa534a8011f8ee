/*
 * Drives PresetEditorDialog as a user would: a test opens it with no preset or with a stored one,
 * changes its widgets, clicks or presses a key, then compares savedPreset() with the record it
 * expects. Widgets are found by object name, so those names are part of what the tests rely on.
 * Folder choices and the discard question go through replaceable functions in FolderPicker and
 * Confirmation, which keeps real windows out of the run. Those functions outlive a single dialog,
 * so they are reset after each test. Slots ending in _data hold the rows that the slot of the same
 * name is run with.
 */
#include "gui/widgets/confirmation.h"
#include "gui/widgets/folder_picker.h"
#include "gui/presets/preset_editor_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/widgets/toggle_switch.h"

namespace {

// A preset whose choices differ from those of an empty editor: Skip instead of Rename, xxHash128
// instead of SHA-256, both switches on. A field that the dialog failed to load would therefore
// show up as a default. verifyCopies is not set here; the tests about it set their own value.
TransferPreset storedPreset()
{
    TransferPreset preset;
    preset.id = QStringLiteral("1700000000000");
    preset.name = QStringLiteral("Weddings");
    preset.duplicateAction = DuplicateAction::skip;
    // The editor shows byFolder as "File type", while "Mirror folders" is SortMode::mirror. The
    // enum name and the label do not match, so compare against the label when reading the combo
    // box.
    preset.sortMode = SortMode::byFolder;
    preset.baseDestinationPath = QStringLiteral("/Volumes/Media");
    preset.destinationSubfolderTemplate = QStringLiteral("{YYYY}/{SOURCE_NAME}");
    preset.includeExtensions = {QStringLiteral(".cr3"), QStringLiteral(".mp4")};
    preset.excludeFolders = {QStringLiteral("cache")};
    preset.autoStart = true;
    preset.isDeletable = false;
    // Two folders leave room for one more, since the editor takes three.
    // backupFoldersAddPickAndRemove() counts on this.
    preset.backupBaseDestinations = {QStringLiteral("/Volumes/Shuttle"), QStringLiteral("/Volumes/RAID")};
    preset.hashAlgorithm = HashAlgorithm::xxh128;
    preset.writeManifest = true;
    return preset;
}

// Looks through the whole widget tree for an object that has both this name and this type. The
// result is never null, so callers use it without a check. When several widgets share a name, as
// the backup rows do, it gives just one of them; use findChildren for those.
template <typename T>
T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    // qFatal ends the whole run and prints the name. A QVERIFY cannot be used here, because on
    // failure it does a plain return, which a function with a return value does not allow.
    if (!widget)
        qFatal("missing child %s", name);
    return widget;
}

} // namespace

// Qt Test finds the private slots through the meta-object and calls them itself, so adding a slot
// is enough to add a test.
class TestPresetEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // returned early. The functions set by some tests capture local variables by reference, so
    // leaving one in place would let a later dialog call into variables that are gone.
    void cleanup()
    {
        FolderPicker::setFunction({});
        Confirmation::setFunction({});
    }

    void createShowsDefaults()
    {
        // nullopt means a new preset; a dialog given a TransferPreset edits that one.
        PresetEditorDialog dialog(std::nullopt);
        QCOMPARE(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("New preset"));
        QVERIFY(child<QLineEdit>(dialog, "nameEdit")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(dialog, "baseEdit")->placeholderText(), QStringLiteral("Choose a folder"));
        QCOMPARE(child<QLineEdit>(dialog, "templateEdit")->placeholderText(),
                 QStringLiteral("Photos/{YYYY}/{MM}/{DD}/{SOURCE_NAME}")); // the platform's separator
        QCOMPARE(child<QLabel>(dialog, "tokensNote")->text(),
                 QStringLiteral("Tokens: {YYYY} {MM} {DD} {DATE} {SOURCE_NAME}"));
        // The order is Skip, Overwrite, Rename, so the preselected entry is the last one and not
        // index 0. createBuildsPreset() picks by index and depends on this order.
        auto *duplicates = child<QComboBox>(dialog, "duplicateCombo");
        QCOMPARE(duplicates->currentText(), QStringLiteral("Rename"));
        QCOMPARE(duplicates->count(), 3);
        QCOMPARE(duplicates->itemText(0), QStringLiteral("Skip"));
        QCOMPARE(duplicates->itemText(1), QStringLiteral("Overwrite"));
        auto *sort = child<QComboBox>(dialog, "sortCombo");
        QCOMPARE(sort->currentText(), QStringLiteral("None"));
        QCOMPARE(sort->itemText(2), QStringLiteral("File type"));
        QCOMPARE(sort->itemText(3), QStringLiteral("Mirror folders"));
        QVERIFY(!child<ToggleSwitch>(dialog, "autoStartSwitch")->isChecked());
        QVERIFY(child<QLineEdit>(dialog, "nameEdit")->isEnabled());
        // With the other three at 1 to 3, SHA-256 has index 0. Index 1 is what
        // createBuildsPreset() uses to get xxh64.
        auto *hash = child<QComboBox>(dialog, "hashCombo");
        QCOMPARE(hash->currentText(), QStringLiteral("SHA-256"));
        QCOMPARE(hash->count(), 4);
        QCOMPARE(hash->itemText(1), QStringLiteral("xxHash64"));
        QCOMPARE(hash->itemText(2), QStringLiteral("xxHash128"));
        QCOMPARE(hash->itemText(3), QStringLiteral("MD5"));
        QVERIFY(!child<ToggleSwitch>(dialog, "manifestSwitch")->isChecked());
        // findChildren is used because an empty result is the expected one here; child() would end
        // the run.
        QVERIFY(dialog.findChildren<QLineEdit *>(QStringLiteral("backupEdit")).isEmpty());
        // A new preset leaves verification to the card's switch until told.
        auto *verify = child<QComboBox>(dialog, "verifyCombo");
        QCOMPARE(verify->count(), 3);
        QCOMPARE(verify->currentIndex(), 0);
        // Filling the widgets with defaults must not count as an edit, or closing an untouched
        // editor would ask about discarding.
        QVERIFY(!dialog.hasChanges());
    }

    // "Verified copy" is the preset's: shown as stored, saved as chosen.
    void verificationIsPartOfThePreset_data()
    {
        QTest::addColumn<int>("stored"); // -1 none, 0 off, 1 on
        // The combo box has its own order: 0 for no choice, 1 for on, 2 for off. A stored 0 (off)
        // therefore appears at index 2, not 0.
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<int>("saved");
        QTest::newRow("none kept") << -1 << 0 << -1;
        QTest::newRow("none to on") << -1 << 1 << 1;
        QTest::newRow("on to off") << 1 << 2 << 0;
        // Starts at index 2 for off; choosing index 0 must clear the value altogether, not store
        // false.
        QTest::newRow("off to the switch") << 0 << 0 << -1;
    }

    void verificationIsPartOfThePreset()
    {
        QFETCH(int, stored);
        QFETCH(int, chosenIndex);
        QFETCH(int, saved);
        // Turns the table's number into the optional the preset holds: -1 gives nullopt, 0 gives
        // false and 1 gives true. No choice and off must stay apart, because both would read as
        // false in a plain bool.
        const auto choice = [](int value) { return value < 0 ? std::nullopt : std::optional<bool>(value == 1); };
        TransferPreset original = storedPreset();
        original.verifyCopies = choice(stored);
        PresetEditorDialog dialog(original);
        auto *verify = child<QComboBox>(dialog, "verifyCombo");
        QCOMPARE(verify->currentIndex(), stored < 0 ? 0 : (stored == 1 ? 1 : 2));
        verify->setCurrentIndex(chosenIndex);
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        // The whole optional is compared, so a stored false does not pass for an empty one.
        QCOMPARE(dialog.savedPreset()->verifyCopies, choice(saved));
    }

    // Fills the fields with untidy input and checks the tidied record. Text fields lose their
    // outer spaces, lists are split and cleaned, and the combo boxes are set by index.
    void createBuildsPreset()
    {
        PresetEditorDialog dialog(std::nullopt);
        child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("  Drone  "));
        child<QLineEdit>(dialog, "baseEdit")->setText(QStringLiteral(" /Volumes/Backup "));
        child<QLineEdit>(dialog, "templateEdit")->setText(QStringLiteral(" {DATE} "));
        // Split at commas, entries are trimmed, put in lower case and given a leading dot if they
        // lack one. JPG and jpg both become .jpg and the first place is kept; the blank entry
        // between the two commas is dropped. The result is .jpg, .cr3, .mp4.
        child<QLineEdit>(dialog, "includeEdit")->setText(QStringLiteral("JPG, .cr3, jpg  ,, MP4"));
        // Folder names are cleaned the same way but get no dot: Cache and CACHE merge into cache.
        child<QLineEdit>(dialog, "excludeEdit")->setText(QStringLiteral("Cache, thumbnails, CACHE"));
        child<QComboBox>(dialog, "duplicateCombo")->setCurrentIndex(1);
        child<QComboBox>(dialog, "sortCombo")->setCurrentIndex(3);
        // The switch starts off, so one click turns it on.
        QTest::mouseClick(child<ToggleSwitch>(dialog, "autoStartSwitch"), Qt::LeftButton);
        child<QComboBox>(dialog, "hashCombo")->setCurrentIndex(1);
        QTest::mouseClick(child<ToggleSwitch>(dialog, "manifestSwitch"), Qt::LeftButton);
        // A click adds an empty row, and last() relies on findChildren listing the newest row at
        // the end. The blank middle row takes one of the three places while editing and disappears
        // on saving.
        for (const char *text : {" /Volumes/Shuttle ", "   ", "/Volumes/RAID"}) {
            QTest::mouseClick(child<QPushButton>(dialog, "addBackupButton"), Qt::LeftButton);
            dialog.findChildren<QLineEdit *>(QStringLiteral("backupEdit")).last()->setText(QString::fromLatin1(text));
        }

        // A new preset's id is the time of saving in milliseconds, written as decimal digits.
        // Reading the clock on both sides of the click gives bounds for it; they are inclusive
        // because all three readings can fall in the same millisecond.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::optional<TransferPreset> preset = dialog.savedPreset();
        // Must come before the uses of -> below, which are undefined on an empty optional.
        QVERIFY(preset.has_value());
        bool numeric = false;
        const qint64 id = preset->id.toLongLong(&numeric);
        QVERIFY(numeric);
        QVERIFY(id >= before && id <= after);
        QCOMPARE(preset->name, QStringLiteral("Drone"));
        QCOMPARE(preset->baseDestinationPath, QStringLiteral("/Volumes/Backup"));
        QCOMPARE(preset->destinationSubfolderTemplate, QStringLiteral("{DATE}"));
        // The outer parentheses are needed: the preprocessor does not see braces as grouping and
        // would split the macro's arguments at the commas in the list.
        QCOMPARE(preset->includeExtensions, (QStringList{".jpg", ".cr3", ".mp4"}));
        QCOMPARE(preset->excludeFolders, (QStringList{"cache", "thumbnails"}));
        QCOMPARE(preset->duplicateAction, DuplicateAction::overwrite);
        QCOMPARE(preset->sortMode, SortMode::mirror);
        QVERIFY(preset->autoStart);
        // Blank backup folders are left out; the others trimmed, in order.
        QCOMPARE(preset->backupBaseDestinations, (QStringList{"/Volumes/Shuttle", "/Volumes/RAID"}));
        QCOMPARE(preset->hashAlgorithm, HashAlgorithm::xxh64);
        QVERIFY(preset->writeManifest);
        // A preset made by the user is not a system one and can be edited and deleted later.
        QVERIFY(!preset->isSystemPreset);
        QVERIFY(preset->isEditable);
        QVERIFY(preset->isDeletable);
    }

    void previewShowsTheDestination_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("pattern");
        // {DATE} stands for today; the source is a folder named EOS_DIGITAL.
        QTest::addColumn<QString>("preview");
        // Without a base the template has nothing to be joined to, so {DATE} does not appear in
        // the text at all.
        QTest::newRow("no base: asks") << QString() << QStringLiteral("{DATE}")
                                       << QStringLiteral("No base destination: each job asks for a folder");
        // The base is trimmed for the preview as well, and an empty template adds no slash at the
        // end.
        QTest::newRow("base alone") << QStringLiteral(" /media/RAID-A ") << QString()
                                    << QStringLiteral("Goes to /media/RAID-A");
        QTest::newRow("source name") << QStringLiteral("/media/RAID-A") << QStringLiteral("{SOURCE_NAME}")
                                     << QStringLiteral("Goes to /media/RAID-A/EOS_DIGITAL");
        // Tokens are replaced inside a path part, and the plain text around them, spaces included,
        // stays as typed.
        QTest::newRow("base and template")
            << QStringLiteral("/media/RAID-A/Projects") << QStringLiteral("{DATE} Day 14/{SOURCE_NAME}")
            << QStringLiteral("Goes to /media/RAID-A/Projects/{DATE} Day 14/EOS_DIGITAL");
    }

    // Checks that both ways into the editor give the same preview. Nothing is saved or shown, so
    // the text has to follow the fields directly.
    void previewShowsTheDestination()
    {
        QFETCH(QString, base);
        QFETCH(QString, pattern);
        QFETCH(QString, preview);
        // The rows cannot hold today's date as fixed text, so it is put into the expected text
        // here, as in 2025-03-14. The pattern keeps its token for the dialog to replace.
        preview.replace(QStringLiteral("{DATE}"), QDate::currentDate().toString(Qt::ISODate));
        // Typed into a new preset, and opened with a stored one.
        PresetEditorDialog typed(std::nullopt);
        child<QLineEdit>(typed, "baseEdit")->setText(base);
        child<QLineEdit>(typed, "templateEdit")->setText(pattern);
        QCOMPARE(typed.destinationPreviewText(), preview);
        TransferPreset stored = storedPreset();
        stored.baseDestinationPath = base;
        stored.destinationSubfolderTemplate = pattern;
        PresetEditorDialog opened(stored);
        QCOMPARE(opened.destinationPreviewText(), preview);
    }

    void blankNameBecomesPreset_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        // The tab is there because all outer white space has to go, not just spaces.
        QTest::newRow("blank") << "   \t ";
    }

    // A name that is empty after trimming is replaced by "Preset" on saving; it does not keep the
    // dialog from being accepted.
    void blankNameBecomesPreset()
    {
        QFETCH(QString, name);
        PresetEditorDialog dialog(std::nullopt);
        child<QLineEdit>(dialog, "nameEdit")->setText(name);
        // Splits into three blank entries, which must leave an empty list and not a list of empty
        // strings or bare dots.
        child<QLineEdit>(dialog, "includeEdit")->setText(QStringLiteral(" , ,"));
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset()->name, QStringLiteral("Preset"));
        QVERIFY(dialog.savedPreset()->includeExtensions.isEmpty());
    }

    // Checks a full round trip: the record is loaded into the widgets, saved untouched and must
    // come back equal. It holds because the lists in storedPreset() are already in their tidy
    // form.
    void editShowsAndKeepsPreset()
    {
        const TransferPreset original = storedPreset();
        PresetEditorDialog dialog(original);
        QCOMPARE(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("Edit preset"));
        QCOMPARE(child<QLineEdit>(dialog, "nameEdit")->text(), original.name);
        // Stored lists are joined with a bare comma, which the split on saving takes apart again.
        QCOMPARE(child<QLineEdit>(dialog, "includeEdit")->text(), QStringLiteral(".cr3,.mp4"));
        QCOMPARE(child<QLineEdit>(dialog, "excludeEdit")->text(), QStringLiteral("cache"));
        QCOMPARE(child<QComboBox>(dialog, "duplicateCombo")->currentText(), QStringLiteral("Skip"));
        QCOMPARE(child<QComboBox>(dialog, "sortCombo")->currentText(), QStringLiteral("File type"));
        QVERIFY(child<ToggleSwitch>(dialog, "autoStartSwitch")->isChecked());
        QCOMPARE(child<QComboBox>(dialog, "hashCombo")->currentText(), QStringLiteral("xxHash128"));
        QVERIFY(child<ToggleSwitch>(dialog, "manifestSwitch")->isChecked());
        QCOMPARE(dialog.findChildren<QLineEdit *>(QStringLiteral("backupEdit")).size(), 2);

        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        // Saved without changes: the same record, id and protection flags included.
        QCOMPARE(dialog.savedPreset(), std::optional<TransferPreset>(original));
    }

    // Stored lists go through the same cleaning as typed ones, even when the user touches nothing.
    // " .Cr3" loses its space and keeps its single dot, and the empty folder entry is dropped.
    void editNormalisesStoredLists()
    {
        TransferPreset original = storedPreset();
        original.includeExtensions = {QStringLiteral("JPG"), QStringLiteral(" .Cr3"), QStringLiteral("jpg")};
        original.excludeFolders = {QStringLiteral("Cache"), QStringLiteral("CACHE"), QString()};
        PresetEditorDialog dialog(original);
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset()->includeExtensions, (QStringList{".jpg", ".cr3"}));
        QCOMPARE(dialog.savedPreset()->excludeFolders, (QStringList{"cache"}));
        // The id is carried over on an edit; only a new preset takes one from the clock.
        QCOMPARE(dialog.savedPreset()->id, original.id);
    }

    // A protected preset can be looked at and confirmed but not changed. isDeletable alone does
    // not lock the fields: storedPreset() clears it too, and its base folder can still be picked.
    void protectedPresetIsReadOnly()
    {
        TransferPreset basic;
        basic.id = QStringLiteral("basic");
        basic.name = QStringLiteral("Basic");
        basic.isSystemPreset = true;
        basic.isEditable = false;
        basic.isDeletable = false;
        PresetEditorDialog dialog(basic);
        // QWidget is the type asked for because the names belong to different widget classes.
        // Disabling backupFoldersEditor also disables the widgets inside it, as Qt passes that
        // state down to children. The name given to QVERIFY2 tells which control failed.
        for (const char *name : {"nameEdit", "baseEdit", "pickBaseButton", "templateEdit", "includeEdit",
                                 "excludeEdit", "duplicateCombo", "sortCombo", "backupFoldersEditor", "verifyCombo", "hashCombo",
                                 "manifestSwitch", "autoStartSwitch"})
            QVERIFY2(!child<QWidget>(dialog, name)->isEnabled(), name);
        QVERIFY(child<QPushButton>(dialog, "saveButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        // Saving gives back the record as it was, with the id "basic" rather than a number from
        // the clock.
        QCOMPARE(dialog.savedPreset(), std::optional<TransferPreset>(basic));
    }

    void pickFillsBaseOrKeepsIt()
    {
        PresetEditorDialog dialog(storedPreset());
        auto *base = child<QLineEdit>(dialog, "baseEdit");
        int calls = 0;
        // An empty result must leave the field as it is, not clear it.
        FolderPicker::setFunction([&](QWidget *) -> std::optional<QString> {
            ++calls;
            return std::nullopt;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        // Without this count the next check would also pass if the button did nothing at all.
        QCOMPARE(calls, 1);
        QCOMPARE(base->text(), QStringLiteral("/Volumes/Media"));

        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(QStringLiteral("/Volumes/New")); });
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        QCOMPARE(base->text(), QStringLiteral("/Volumes/New"));
    }

    // Goes through the life of the rows: two stored, a third added and filled by the picker, then
    // the first removed. The add button is there only while there is room for another row.
    void backupFoldersAddPickAndRemove()
    {
        PresetEditorDialog dialog(storedPreset());
        // isVisible() is false for widgets in a window that is not shown, so the checks on the add
        // button need this.
        dialog.show();
        // Searches anew at each call, since a list fetched earlier would miss added rows and could
        // point to removed ones.
        const auto edits = [&] { return dialog.findChildren<QLineEdit *>(QStringLiteral("backupEdit")); };
        auto *add = child<QPushButton>(dialog, "addBackupButton");
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(edits().size(), 3);
        // Three is what a job takes.
        QVERIFY(!add->isVisible());

        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(QStringLiteral("/Volumes/Third")); });
        // The last pick button belongs to the row just added, so the two stored folders keep their
        // text.
        QTest::mouseClick(dialog.findChildren<QPushButton *>(QStringLiteral("pickBackupButton")).last(), Qt::LeftButton);
        QCOMPARE(edits().last()->text(), QStringLiteral("/Volumes/Third"));

        // Removing the first keeps the others in their order.
        QTest::mouseClick(dialog.findChildren<QAbstractButton *>(QStringLiteral("removeBackupButton")).first(),
                          Qt::LeftButton);
        // Back at two rows, there is room again and the button returns.
        QVERIFY(add->isVisible());
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset()->backupBaseDestinations, (QStringList{"/Volumes/RAID", "/Volumes/Third"}));
    }

    void dismissalGivesNothing_data()
    {
        QTest::addColumn<QString>("button");
        // The text is the button's object name; the empty one stands for the Escape key.
        QTest::newRow("cancel") << "cancelButton";
        QTest::newRow("cross") << "closeButton";
        QTest::newRow("escape") << "";
    }

    void dismissalGivesNothing()
    {
        QFETCH(QString, button);
        // The changes below are thrown away when asked.
        Confirmation::setFunction([](QWidget *, const Confirmation::Question &) { return true; });
        PresetEditorDialog dialog(storedPreset());
        dialog.show();
        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(QStringLiteral("/Volumes/New")); });
        // Changes the base folder, so there is something to lose when the dialog is dismissed.
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        if (button.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QAbstractButton *>(button), Qt::LeftButton);
        // Rejected is also what result() gives for a dialog that has not been closed yet, so the
        // check of isVisible() below is the one that shows it went away.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.savedPreset().has_value());
    }

    // Escape or the cross with changes asks first; keeping them (the
    // default answer) leaves the editor open as it was. Without changes, or
    // with Cancel, nothing is asked.
    void dismissingChangesAsks_data()
    {
        QTest::addColumn<QString>("button"); // empty: Escape
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("asked");
        QTest::newRow("escape, changed") << QString() << true << true;
        QTest::newRow("cross, changed") << "closeButton" << true << true;
        QTest::newRow("escape, unchanged") << QString() << false << false;
        // Cancel drops the changes outright, so the function set in Confirmation must not be
        // called.
        QTest::newRow("cancel, changed") << "cancelButton" << true << false;
    }

    // Dismisses the dialog once and counts the questions. Where one is asked, the first answer
    // keeps the editor open and a second attempt with the other answer closes it, so both kinds of
    // row end in the same final checks.
    void dismissingChangesAsks()
    {
        QFETCH(QString, button);
        QFETCH(bool, change);
        QFETCH(bool, asked);
        QList<Confirmation::Question> questions;
        // Captured by reference, so setting it to true later changes the answer of the function
        // already installed.
        bool discard = false;
        Confirmation::setFunction([&](QWidget *, const Confirmation::Question &question) {
            questions.append(question);
            return discard;
        });
        PresetEditorDialog dialog(std::nullopt);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (change)
            child<QComboBox>(dialog, "sortCombo")->setCurrentIndex(3);
        // Index 3 differs from the preselected "None", so this one edit is enough to make the
        // dialog count as changed.
        QCOMPARE(dialog.hasChanges(), change);
        const auto dismiss = [&] {
            if (button.isEmpty())
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.findChild<QAbstractButton *>(button), Qt::LeftButton);
        };
        dismiss();
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first().title, QStringLiteral("Discard changes?"));
            // Kept: still open, the change still there.
            QVERIFY(dialog.isVisible());
            QCOMPARE(child<QComboBox>(dialog, "sortCombo")->currentIndex(), 3);
            discard = true;
            dismiss();
            // Two in total: having kept the changes once does not suppress the question the next
            // time.
            QCOMPARE(questions.size(), 2);
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.savedPreset());
    }
};

// Supplies main() with the QApplication that widgets need. The include after it brings in the
// meta-object code, which is necessary because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPresetEditor)
#include "tst_preset_editor.moc"
