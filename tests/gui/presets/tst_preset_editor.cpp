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

TransferPreset storedPreset()
{
    TransferPreset preset;
    preset.id = QStringLiteral("1700000000000");
    preset.name = QStringLiteral("Weddings");
    preset.duplicateAction = DuplicateAction::skip;
    preset.sortMode = SortMode::byFolder;
    preset.baseDestinationPath = QStringLiteral("/Volumes/Media");
    preset.destinationSubfolderTemplate = QStringLiteral("{YYYY}/{SOURCE_NAME}");
    preset.includeExtensions = {QStringLiteral(".cr3"), QStringLiteral(".mp4")};
    preset.excludeFolders = {QStringLiteral("cache")};
    preset.autoStart = true;
    preset.isDeletable = false;
    return preset;
}

template <typename T>
T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("missing child %s", name);
    return widget;
}

} // namespace

class TestPresetEditor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FolderPicker::setFunction({}); }

    void createShowsDefaults()
    {
        PresetEditorDialog dialog(std::nullopt);
        QCOMPARE(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("New preset"));
        QVERIFY(child<QLineEdit>(dialog, "nameEdit")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(dialog, "baseEdit")->placeholderText(), QStringLiteral("Choose a folder"));
        QCOMPARE(child<QLineEdit>(dialog, "templateEdit")->placeholderText(),
                 QStringLiteral("Photos\\{YYYY}\\{MM}\\{DD}\\{SOURCE_NAME}"));
        QCOMPARE(child<QLabel>(dialog, "tokensNote")->text(),
                 QStringLiteral("Tokens: {YYYY} {MM} {DD} {DATE} {SOURCE_NAME}"));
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
    }

    void createBuildsPreset()
    {
        PresetEditorDialog dialog(std::nullopt);
        child<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("  Drone  "));
        child<QLineEdit>(dialog, "baseEdit")->setText(QStringLiteral(" /Volumes/Backup "));
        child<QLineEdit>(dialog, "templateEdit")->setText(QStringLiteral(" {DATE} "));
        child<QLineEdit>(dialog, "includeEdit")->setText(QStringLiteral("JPG, .cr3, jpg  ,, MP4"));
        child<QLineEdit>(dialog, "excludeEdit")->setText(QStringLiteral("Cache, thumbnails, CACHE"));
        child<QComboBox>(dialog, "duplicateCombo")->setCurrentIndex(1);
        child<QComboBox>(dialog, "sortCombo")->setCurrentIndex(3);
        QTest::mouseClick(child<ToggleSwitch>(dialog, "autoStartSwitch"), Qt::LeftButton);

        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::optional<TransferPreset> preset = dialog.savedPreset();
        QVERIFY(preset.has_value());
        bool numeric = false;
        const qint64 id = preset->id.toLongLong(&numeric);
        QVERIFY(numeric);
        QVERIFY(id >= before && id <= after);
        QCOMPARE(preset->name, QStringLiteral("Drone"));
        QCOMPARE(preset->baseDestinationPath, QStringLiteral("/Volumes/Backup"));
        QCOMPARE(preset->destinationSubfolderTemplate, QStringLiteral("{DATE}"));
        QCOMPARE(preset->includeExtensions, (QStringList{".jpg", ".cr3", ".mp4"}));
        QCOMPARE(preset->excludeFolders, (QStringList{"cache", "thumbnails"}));
        QCOMPARE(preset->duplicateAction, DuplicateAction::overwrite);
        QCOMPARE(preset->sortMode, SortMode::mirror);
        QVERIFY(preset->autoStart);
        QVERIFY(!preset->isSystemPreset);
        QVERIFY(preset->isEditable);
        QVERIFY(preset->isDeletable);
    }

    void blankNameBecomesPreset_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   \t ";
    }

    void blankNameBecomesPreset()
    {
        QFETCH(QString, name);
        PresetEditorDialog dialog(std::nullopt);
        child<QLineEdit>(dialog, "nameEdit")->setText(name);
        child<QLineEdit>(dialog, "includeEdit")->setText(QStringLiteral(" , ,"));
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset()->name, QStringLiteral("Preset"));
        QVERIFY(dialog.savedPreset()->includeExtensions.isEmpty());
    }

    void editShowsAndKeepsPreset()
    {
        const TransferPreset original = storedPreset();
        PresetEditorDialog dialog(original);
        QCOMPARE(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("Edit preset"));
        QCOMPARE(child<QLineEdit>(dialog, "nameEdit")->text(), original.name);
        QCOMPARE(child<QLineEdit>(dialog, "includeEdit")->text(), QStringLiteral(".cr3,.mp4"));
        QCOMPARE(child<QLineEdit>(dialog, "excludeEdit")->text(), QStringLiteral("cache"));
        QCOMPARE(child<QComboBox>(dialog, "duplicateCombo")->currentText(), QStringLiteral("Skip"));
        QCOMPARE(child<QComboBox>(dialog, "sortCombo")->currentText(), QStringLiteral("File type"));
        QVERIFY(child<ToggleSwitch>(dialog, "autoStartSwitch")->isChecked());

        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        // Saved without changes: the same record, id and protection flags included.
        QCOMPARE(dialog.savedPreset(), std::optional<TransferPreset>(original));
    }

    void editNormalisesStoredLists()
    {
        TransferPreset original = storedPreset();
        original.includeExtensions = {QStringLiteral("JPG"), QStringLiteral(" .Cr3"), QStringLiteral("jpg")};
        original.excludeFolders = {QStringLiteral("Cache"), QStringLiteral("CACHE"), QString()};
        PresetEditorDialog dialog(original);
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset()->includeExtensions, (QStringList{".jpg", ".cr3"}));
        QCOMPARE(dialog.savedPreset()->excludeFolders, (QStringList{"cache"}));
        QCOMPARE(dialog.savedPreset()->id, original.id);
    }

    void protectedPresetIsReadOnly()
    {
        TransferPreset basic;
        basic.id = QStringLiteral("basic");
        basic.name = QStringLiteral("Basic");
        basic.isSystemPreset = true;
        basic.isEditable = false;
        basic.isDeletable = false;
        PresetEditorDialog dialog(basic);
        for (const char *name : {"nameEdit", "baseEdit", "pickBaseButton", "templateEdit", "includeEdit",
                                 "excludeEdit", "duplicateCombo", "sortCombo", "autoStartSwitch"})
            QVERIFY2(!child<QWidget>(dialog, name)->isEnabled(), name);
        QVERIFY(child<QPushButton>(dialog, "saveButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
        QCOMPARE(dialog.savedPreset(), std::optional<TransferPreset>(basic));
    }

    void pickFillsBaseOrKeepsIt()
    {
        PresetEditorDialog dialog(storedPreset());
        auto *base = child<QLineEdit>(dialog, "baseEdit");
        int calls = 0;
        FolderPicker::setFunction([&](QWidget *) -> std::optional<QString> {
            ++calls;
            return std::nullopt;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QCOMPARE(base->text(), QStringLiteral("/Volumes/Media"));

        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(QStringLiteral("/Volumes/New")); });
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        QCOMPARE(base->text(), QStringLiteral("/Volumes/New"));
    }

    void dismissalGivesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "cancelButton";
        QTest::newRow("cross") << "closeButton";
        QTest::newRow("escape") << "";
    }

    void dismissalGivesNothing()
    {
        QFETCH(QString, button);
        PresetEditorDialog dialog(storedPreset());
        dialog.show();
        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(QStringLiteral("/Volumes/New")); });
        QTest::mouseClick(child<QPushButton>(dialog, "pickBaseButton"), Qt::LeftButton);
        if (button.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QAbstractButton *>(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.savedPreset().has_value());
    }
};

QTEST_MAIN(TestPresetEditor)
#include "tst_preset_editor.moc"
