/*
 * Tests PresetStore against real files in a temporary data folder that is new for each test. A
 * store starts empty, reads its file in the background, applies the result on the event loop and
 * then writes the file back; later changes take effect in memory at once, notify, and are written
 * behind. The tests therefore wait for loaded, call waitForPendingWrites before looking at the
 * disk, and compare the file with what PresetsFile::encode gives for the store's state. To tell a
 * refused change from an accepted one, many first replace the file with a marker.
 */
#include "core/io/app_paths.h"
#include "core/presets/preset_store.h"
#include "core/presets/presets_file.h"
#include "support/read_only_folder.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Stands for "no file" both in what fileContent returns and in the load table, so one comparison
// covers a missing file and a present one.
const QByteArray missingFile = "<missing>";
// Not something the store would write, so finding it later proves that no write took place.
const QByteArray marker = "untouched";

// The built-in preset as the store must show it, whatever the file says. It is compared whole, so
// a changed default in the store has to be changed here too.
TransferPreset basicPreset()
{
    TransferPreset basic;
    basic.id = QStringLiteral("basic");
    basic.name = QStringLiteral("Basic");
    basic.duplicateAction = DuplicateAction::rename;
    basic.sortMode = SortMode::none;
    basic.autoStart = false;
    basic.isSystemPreset = true;
    basic.isEditable = false;
    basic.isDeletable = false;
    return basic;
}

TransferPreset customPreset()
{
    TransferPreset custom;
    // The id is "default" while the name shown is "Custom"; the tests look it up by id.
    custom.id = QStringLiteral("default");
    custom.name = QStringLiteral("Custom");
    custom.duplicateAction = DuplicateAction::rename;
    custom.sortMode = SortMode::none;
    custom.isSystemPreset = false;
    custom.isEditable = true;
    custom.isDeletable = true;
    return custom;
}

// The values differ from those of both built-in presets, so a mix-up or a lost field shows when
// whole presets are compared.
TransferPreset userPreset(const QString &id, const QString &name = QStringLiteral("Mine"))
{
    TransferPreset preset;
    preset.id = id;
    preset.name = name;
    preset.duplicateAction = DuplicateAction::skip;
    preset.sortMode = SortMode::byDate;
    preset.baseDestinationPath = QStringLiteral("/Volumes/Archive");
    preset.includeExtensions = {QStringLiteral(".mov")};
    return preset;
}

QStringList idsOf(const QList<TransferPreset> &presets)
{
    QStringList ids;
    for (const auto &preset : presets)
        ids.append(preset.id);
    return ids;
}

QByteArray fileContent()
{
    QFile file(AppPaths::presetsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return missingFile;
    return file.readAll();
}

bool writeFile(const QByteArray &content)
{
    // The folder may not exist before the first store has written, so it is made here.
    if (!AppPaths::ensureAppDataDir())
        return false;
    QFile file(AppPaths::presetsFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The file as the store would write its current state.
QByteArray expectedFile(const PresetStore &store)
{
    // Order and selection are part of the encoding, so an equal file proves those as well as the
    // presets' contents.
    return PresetsFile::encode(store.selectedPresetId(), store.presets());
}

} // namespace

class TestPresetStore : public QObject
{
    Q_OBJECT

private:
    // Renewed in init and dropped in cleanup, so no test sees another's files. Stores must be gone
    // before it is, which holds because they are locals of the tests.
    std::unique_ptr<TestSupport::TempDataFolder> m_home;

    // A store whose load has finished and whose closing write is on disk.
    std::unique_ptr<PresetStore> loadedStore()
    {
        auto store = std::make_unique<PresetStore>();
        // Attaching the spy after construction misses nothing, because loaded is emitted from the
        // event loop, which first runs in the wait below.
        QSignalSpy loaded(store.get(), &PresetStore::loaded);
        if (!loaded.wait(5000))
            return nullptr;
        // The load ends with a write of its own. Unless it is finished here, it could land later
        // and overwrite a marker or a file the test has placed.
        store->waitForPendingWrites();
        return store;
    }

    // A fresh start (Basic, Custom; "basic" selected) with a marker in place of
    // the file, so a test can tell whether an operation wrote.
    std::unique_ptr<PresetStore> freshStoreWithMarker()
    {
        auto store = loadedStore();
        // The store does not read the file again for a change, so it keeps its state while the
        // marker lies on disk.
        if (store && !writeFile(marker))
            return nullptr;
        return store;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
    }

    void cleanup() { m_home.reset(); }

    void emptyUntilLoaded()
    {
        QVERIFY(writeFile(R"({"selectedPresetId":"a","presets":[{"id":"a"}]})"));
        PresetStore store;
        QSignalSpy changed(&store, &PresetStore::changed);
        QSignalSpy loaded(&store, &PresetStore::loaded);
        // The result is applied on this thread's event loop, never before.
        QVERIFY(!store.isLoaded());
        QVERIFY(store.presets().isEmpty());
        QVERIFY(!store.selectedPreset());
        QVERIFY(!store.selectedPresetId());
        QVERIFY(loaded.wait(5000));
        QVERIFY(store.isLoaded());
        // Presets and selection arrive together, so listeners are notified once for the whole
        // load.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(idsOf(store.presets()), (QStringList{"basic", "a"}));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("keptAside"); // a file the load cannot use is renamed aside first

        // Basic and Custom, given when there is no file or its content cannot be parsed. A file
        // that parses but lists nothing usable yields Basic alone, as the rows below show.
        const QStringList seeded{"basic", "default"};
        QTest::newRow("fresh start") << missingFile << seeded << "basic" << false;
        QTest::newRow("empty file") << QByteArray() << seeded << "basic" << true;
        QTest::newRow("not JSON") << QByteArray(R"({"presets":[{"id":"a"})") << seeded << "basic" << true;
        QTest::newRow("not UTF-8") << QByteArray("{\"presets\":[{\"id\":\"a\",\"name\":\"Caf\xe9\"}]}") << seeded << "basic" << true;
        // Valid JSON but not an object: the file is still kept aside, yet Custom is not seeded.
        QTest::newRow("array") << QByteArray(R"([{"id":"a"}])") << QStringList{"basic"} << "basic" << true;
        QTest::newRow("number") << QByteArray("7") << QStringList{"basic"} << "basic" << true;
        // An empty list is a legitimate state, so nothing is kept aside. "default" is selected but
        // not listed, and the selection falls back to Basic.
        QTest::newRow("empty list") << QByteArray(R"({"selectedPresetId":"default","presets":[]})")
                                    << QStringList{"basic"} << "basic" << false;
        QTest::newRow("no list") << QByteArray(R"({"selectedPresetId":"a"})") << QStringList{"basic"} << "basic" << false;
        // "gone" is not listed, so the first preset takes the selection. Basic is in the file here
        // and keeps its second place, which makes "a" the first.
        QTest::newRow("unknown selection") << QByteArray(R"({"selectedPresetId":"gone","presets":[{"id":"a"},{"id":"basic"}]})")
                                           << QStringList{"a", "basic"} << "a" << false;
        // Basic is absent from this file and is put in front, so falling back to the first preset
        // selects it and not "a".
        QTest::newRow("no selection") << QByteArray(R"({"selectedPresetId":null,"presets":[{"id":"a"}]})")
                                      << QStringList{"basic", "a"} << "basic" << false;
        QTest::newRow("selection kept") << QByteArray(R"({"selectedPresetId":"b","presets":[{"id":"a"},{"id":"b"}]})")
                                        << QStringList{"basic", "a", "b"} << "b" << false;
        // A number is accepted as an id and becomes text, in the list and in the selection alike,
        // so the two still match.
        QTest::newRow("numeric ids") << QByteArray(R"({"selectedPresetId":17,"presets":[{"id":17}]})")
                                     << QStringList{"basic", "17"} << "17" << false;
        // Basic stays second, between "a" and "b", but its name, path, sort mode and deletable
        // flag from the file are discarded.
        QTest::newRow("restored Basic in its place")
            << QByteArray(R"({"selectedPresetId":"b","presets":[{"id":"a"},)"
                          R"({"id":"basic","name":"Renamed","baseDestinationPath":"/x","sortMode":"mirror","isDeletable":true},)"
                          R"({"id":"b"}]})")
            << QStringList{"a", "basic", "b"} << "b" << false;
        // Repeated ids are kept and not merged, so loading drops neither preset.
        QTest::newRow("two presets with one id") << QByteArray(R"({"selectedPresetId":"a","presets":[{"id":"a"},{"id":"a"}]})")
                                                 << QStringList{"basic", "a", "a"} << "a" << false;
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, ids);
        QFETCH(QString, selection);
        QFETCH(bool, keptAside);
        if (file != missingFile)
            QVERIFY(writeFile(file));

        // Tools may preview what a load gives; that must leave the file alone.
        const PresetStore::FileContent preview = PresetStore::readPresetsFile();
        // For the "fresh start" row this also shows that the preview creates no file.
        QCOMPARE(fileContent(), file);

        const auto store = loadedStore();
        QVERIFY(store);
        // The preview and the real load must agree on presets and selection, so both are compared
        // before the expected values.
        QVERIFY(store->presets() == preview.presets);
        QCOMPARE(store->selectedPresetId(), preview.selectedPresetId);
        QCOMPARE(idsOf(store->presets()), ids);
        QCOMPARE(store->selectedPresetId(), std::optional<QString>(selection));
        QCOMPARE(store->selectedPreset()->id, selection);
        // Basic always carries its built-in values, and Custom is only ever seeded.
        QVERIFY(store->presets().at(ids.indexOf("basic")) == basicPreset());
        if (ids.contains("default"))
            QVERIFY(store->presets().at(ids.indexOf("default")) == customPreset());
        // Every load ends with the file rewritten in the current format.
        QCOMPARE(fileContent(), expectedFile(*store));
        const auto damaged = store->damagedFile();
        QCOMPARE(damaged.has_value(), keptAside);
        if (damaged) {
            // The copy must hold the original bytes, because presets.json itself has been
            // rewritten by now.
            QVERIFY(damaged->succeeded());
            QCOMPARE(damaged->fileName, QStringLiteral("presets.json"));
            QFile copy(AppPaths::joinPath(AppPaths::appDataDir(), damaged->keptAsName));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), file);
        }
    }

    void restoredBasicKeepsOtherPresetsWhole()
    {
        TransferPreset a = userPreset("a", QString::fromUtf8("Reise \xc3\xa9t\xc3\xa9"));
        a.autoStart = true;
        // A folder named "null" must survive as ordinary text and not be taken for a missing
        // value.
        a.excludeFolders = {QStringLiteral("null"), QStringLiteral("Proxy")};
        TransferPreset changedBasic = basicPreset();
        changedBasic.name = QStringLiteral("Mine now");
        // The altered Basic is placed after "a", so the load has to repair it there without moving
        // or touching its neighbour.
        QVERIFY(writeFile(PresetsFile::encode(QStringLiteral("a"), {a, changedBasic})));

        const auto store = loadedStore();
        QVERIFY(store);
        QVERIFY(store->presets() == (QList<TransferPreset>{a, basicPreset()}));
        // Basic is a system preset and does not count as custom, which leaves "a".
        QCOMPARE(store->customPresets().size(), 1);
        QVERIFY(store->customPresets().first() == a);
    }

    void folderThatCannotBeWritten()
    {
        // A file where the data folder's parent should be: nothing can be created.
        QVERIFY(m_home->blockDataFolder());

        const auto store = loadedStore();
        QVERIFY(store);
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default"}));
        QCOMPARE(fileContent(), missingFile);
        // The load's closing write failed, and says why.
        QTRY_VERIFY(!store->saveProblem().isEmpty());

        // The store goes on in memory, and the next write catches up.
        store->addPreset(userPreset("a"));
        store->waitForPendingWrites();
        QCOMPARE(fileContent(), missingFile);
        // Unblocking alone writes nothing; the selection below triggers the next write. That write
        // carries the whole state, including preset "a", whose own write failed.
        QVERIFY(m_home->unblockDataFolder());
        QSignalSpy changed(store.get(), &PresetStore::changed);
        store->selectPreset(QStringLiteral("a"));
        store->waitForPendingWrites();
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default", "a"}));
        QCOMPARE(fileContent(), expectedFile(*store));
        QTRY_VERIFY(store->saveProblem().isEmpty());
        QCOMPARE(changed.count(), 2); // the selection, then the problem gone
    }

    void damagedFileThatCannotBeKeptAsideIsNeverWrittenOver()
    {
        // Cut off in the middle, so it cannot be parsed, and the read-only folder prevents
        // renaming it aside.
        QVERIFY(writeFile("{\"presets\":[{\"id\":\"a\""));
        TestSupport::ReadOnlyFolder readOnly(AppPaths::appDataDir());
        // Some users and file systems ignore the permission, and then the situation cannot be set
        // up.
        if (!readOnly.isEffective())
            QSKIP("this file system lets every write through, even into a read-only folder");
        const auto store = loadedStore();
        QVERIFY(store);
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default"}));
        const auto damaged = store->damagedFile();
        QVERIFY(damaged && !damaged->succeeded());
        // The folder can be written again before the next change. If the file still stays as it
        // was, that is the store's decision and not the permission's doing.
        readOnly.restore();
        store->addPreset(userPreset("b"));
        store->waitForPendingWrites();
        // The unreadable file may be the user's sole copy, so keeping it outweighs saving the new
        // preset.
        QCOMPARE(fileContent(), QByteArray("{\"presets\":[{\"id\":\"a\""));
    }

    void selectPreset_data()
    {
        QTest::addColumn<QVariant>("id"); // invalid: no id
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("changes");
        QTest::newRow("listed") << QVariant("default") << "default" << true;
        // Selecting the current preset again still counts as a change: one notification and one
        // write.
        QTest::newRow("already selected") << QVariant("basic") << "basic" << true;
        QTest::newRow("not listed") << QVariant("nope") << "basic" << false;
        QTest::newRow("empty id") << QVariant("") << "basic" << false;
        QTest::newRow("no id") << QVariant() << "basic" << false;
    }

    void selectPreset()
    {
        QFETCH(QVariant, id);
        QFETCH(QString, selection);
        QFETCH(bool, changes);
        const auto store = freshStoreWithMarker();
        QVERIFY(store);
        QSignalSpy changed(store.get(), &PresetStore::changed);

        // The invalid variant stands for nullopt, which differs from an empty id, though both are
        // refused.
        store->selectPreset(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
        store->waitForPendingWrites();
        QCOMPARE(store->selectedPresetId(), std::optional<QString>(selection));
        QCOMPARE(store->selectedPreset()->id, selection);
        QCOMPARE(changed.count(), changes ? 1 : 0);
        // A refused selection must not touch the disk, so the marker is still there.
        QCOMPARE(fileContent(), changes ? expectedFile(*store) : marker);
    }

    void addPresetAppendsAndKeepsSelection()
    {
        const auto store = freshStoreWithMarker();
        QVERIFY(store);
        QSignalSpy changed(store.get(), &PresetStore::changed);
        const TransferPreset added = userPreset("1734267600123");

        // The change is visible at the notification, and the write comes after it.
        bool seenAtNotification = false;
        QByteArray fileAtNotification;
        // The slot runs inside addPreset, which is why seenAtNotification can be checked on the
        // line after the call.
        connect(store.get(), &PresetStore::changed, this, [&] {
            seenAtNotification = store->presets().last() == added;
            fileAtNotification = fileContent();
        });
        store->addPreset(added);
        QVERIFY(seenAtNotification);
        QCOMPARE(fileAtNotification, marker);

        store->waitForPendingWrites();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default", "1734267600123"}));
        QVERIFY(store->presets().last() == added);
        QCOMPARE(store->selectedPresetId(), std::optional<QString>("basic"));
        QCOMPARE(fileContent(), expectedFile(*store));
    }

    void addBeforeLoadSelectsAndDoesNotOverwriteTheUnreadFile()
    {
        PresetStore store;
        QSignalSpy loaded(&store, &PresetStore::loaded);
        store.addPreset(userPreset("early"));
        // The list was empty, so the first preset added takes the selection. In a loaded store an
        // addition leaves the selection alone.
        QCOMPARE(store.selectedPresetId(), std::optional<QString>("early"));
        // Nothing is written before the file has been read.
        store.waitForPendingWrites();
        // Writing now would replace a file that may hold presets not yet read.
        QCOMPARE(fileContent(), missingFile);
        QVERIFY(loaded.wait(5000));
        store.waitForPendingWrites();
        // A fresh start keeps the early preset; it stands in for Custom.
        QCOMPARE(idsOf(store.presets()), (QStringList{"basic", "early"}));
        QCOMPARE(store.selectedPresetId(), std::optional<QString>("early"));
        QCOMPARE(fileContent(), expectedFile(store));
    }

    void addBeforeLoadKeepsTheFileAndTheAddition()
    {
        QVERIFY(writeFile(PresetsFile::encode(QStringLiteral("a"), {basicPreset(), userPreset("a")})));
        PresetStore store;
        QSignalSpy loaded(&store, &PresetStore::loaded);
        // Made before the addition, while the list is still empty. The final selection "a"
        // therefore comes from the file and not from this call.
        store.selectPreset(QStringLiteral("a")); // not listed yet: ignored
        store.addPreset(userPreset("early"));
        QVERIFY(loaded.wait(5000));
        store.waitForPendingWrites();
        // The presets from the file come first and the early one is appended, as if it had been
        // added after the load.
        QCOMPARE(idsOf(store.presets()), (QStringList{"basic", "a", "early"}));
        // With a file present, its selection wins over "early", which had been selected for want
        // of anything else.
        QCOMPARE(store.selectedPresetId(), std::optional<QString>("a"));
        QCOMPARE(fileContent(), expectedFile(store));
    }

    void updatePreset_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user preset") << "default" << true;
        QTest::newRow("editable system preset") << "sys-editable" << true;
        QTest::newRow("Basic") << "basic" << false;
        QTest::newRow("locked system preset") << "sys-locked" << false;
        QTest::newRow("not listed") << "nope" << false;
    }

    void updatePreset()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        const auto store = loadedStore();
        QVERIFY(store);
        // The two system presets differ in isEditable, which shows that this flag decides and not
        // the system flag.
        TransferPreset editable = userPreset("sys-editable");
        editable.isSystemPreset = true;
        editable.isEditable = true;
        TransferPreset locked = userPreset("sys-locked");
        locked.isSystemPreset = true;
        locked.isEditable = false;
        store->addPreset(editable);
        store->addPreset(locked);
        // Selects a preset that no accepted row updates, so a selection moved by the update would
        // show.
        store->selectPreset(QStringLiteral("sys-locked"));
        store->waitForPendingWrites();
        // Placed after the setup's writes are through; a late one would overwrite it and look like
        // a write by updatePreset.
        QVERIFY(writeFile(marker));
        const QList<TransferPreset> before = store->presets();
        QSignalSpy changed(store.get(), &PresetStore::changed);

        TransferPreset edit = userPreset(id, QStringLiteral("Edited"));
        edit.isEditable = false; // flags are taken as given
        edit.isDeletable = false;
        store->updatePreset(edit);
        store->waitForPendingWrites();

        QList<TransferPreset> expected = before;
        // The accepted preset replaces the stored one at the same position, with the rest of the
        // list untouched.
        if (accepted)
            expected[idsOf(before).indexOf(id)] = edit;
        QVERIFY(store->presets() == expected);
        QCOMPARE(store->selectedPresetId(), std::optional<QString>("sys-locked"));
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(fileContent(), accepted ? expectedFile(*store) : marker);
    }

    void deletePreset_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<QStringList>("idsAfter"); // empty: refused
        QTest::addColumn<QString>("selectedAfter");
        const QStringList refused;
        // Deleting the selected preset moves the selection to the first in the list, which is
        // Basic here.
        QTest::newRow("selected Custom") << "default" << "default" << QStringList{"basic", "a", "system", "locked"} << "basic";
        QTest::newRow("unselected preset") << "default" << "a" << QStringList{"basic", "a", "system", "locked"} << "a";
        QTest::newRow("Basic") << "basic" << "basic" << refused << "basic";
        // Deletion needs both conditions. "system" is marked deletable but is a system preset, and
        // "locked" in the next row is the user's own but not deletable; both are refused.
        QTest::newRow("deletable system preset") << "system" << "a" << refused << "a";
        QTest::newRow("not deletable") << "locked" << "locked" << refused << "locked";
        QTest::newRow("not listed") << "nope" << "a" << refused << "a";
    }

    void deletePreset()
    {
        QFETCH(QString, id);
        QFETCH(QString, selectedBefore);
        QFETCH(QStringList, idsAfter);
        QFETCH(QString, selectedAfter);
        const auto store = loadedStore();
        QVERIFY(store);
        TransferPreset system = userPreset("system");
        system.isSystemPreset = true;
        system.isDeletable = true;
        TransferPreset locked = userPreset("locked");
        locked.isDeletable = false;
        store->addPreset(userPreset("a"));
        store->addPreset(system);
        store->addPreset(locked);
        store->selectPreset(selectedBefore);
        store->waitForPendingWrites();
        QVERIFY(writeFile(marker));
        const QList<TransferPreset> before = store->presets();
        QSignalSpy changed(store.get(), &PresetStore::changed);

        store->deletePreset(id);
        store->waitForPendingWrites();

        const bool refused = idsAfter.isEmpty();
        // The refused rows compare whole presets, not just ids, so a changed field would show too.
        if (refused)
            QVERIFY(store->presets() == before);
        else
            QCOMPARE(idsOf(store->presets()), idsAfter);
        QCOMPARE(store->selectedPresetId(), std::optional<QString>(selectedAfter));
        QCOMPARE(changed.count(), refused ? 0 : 1);
        QCOMPARE(fileContent(), refused ? marker : expectedFile(*store));
    }

    void twoPresetsWithOneId()
    {
        const auto store = loadedStore();
        QVERIFY(store);
        const TransferPreset first = userPreset("x", QStringLiteral("First"));
        const TransferPreset second = userPreset("x", QStringLiteral("Second"));
        store->addPreset(first);
        store->addPreset(second);
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default", "x", "x"}));

        store->selectPreset(QStringLiteral("x"));
        // Looking up a repeated id yields the first match.
        QCOMPARE(store->selectedPreset()->name, QStringLiteral("First"));

        store->updatePreset(userPreset("x", QStringLiteral("Edited")));
        // An update also reaches the first match alone; the second preset keeps its name.
        QCOMPARE(store->presets().at(2).name, QStringLiteral("Edited"));
        QCOMPARE(store->presets().at(3).name, QStringLiteral("Second"));
        QCOMPARE(store->selectedPreset()->name, QStringLiteral("Edited"));

        store->deletePreset(QStringLiteral("x"));
        // Deleting differs from updating: every preset with the id goes, here both. The selection
        // "x" no longer exists and falls back to Basic.
        QCOMPARE(idsOf(store->presets()), (QStringList{"basic", "default"}));
        QCOMPARE(store->selectedPresetId(), std::optional<QString>("basic"));
        store->waitForPendingWrites();
        QCOMPARE(fileContent(), expectedFile(*store));
    }

    void deletingAllOwnPresetsKeepsBasicOnlyAcrossRestarts()
    {
        {
            const auto store = loadedStore();
            QVERIFY(store);
            store->deletePreset(QStringLiteral("default"));
            QCOMPARE(idsOf(store->presets()), QStringList{"basic"});
        }
        const auto restarted = loadedStore();
        QVERIFY(restarted);
        // A file listing Basic alone is not a fresh start, so Custom, once deleted, is not seeded
        // again.
        QCOMPARE(idsOf(restarted->presets()), QStringList{"basic"});
    }

    void copiesAreSnapshots()
    {
        const auto store = loadedStore();
        QVERIFY(store);
        const QList<TransferPreset> copy = store->presets();
        const QList<TransferPreset> custom = store->customPresets();
        store->updatePreset(userPreset("default", QStringLiteral("Renamed")));
        store->addPreset(userPreset("b"));
        // The lists are returned as values: after the update and the addition the copy still has
        // the old name and two presets.
        QCOMPARE(copy.at(1).name, QStringLiteral("Custom"));
        QCOMPARE(copy.size(), 2);
        QCOMPARE(idsOf(custom), QStringList{"default"});
        QCOMPARE(idsOf(store->customPresets()), (QStringList{"default", "b"}));
    }

    void lastChangeWinsOnDisk()
    {
        const auto store = loadedStore();
        QVERIFY(store);
        for (int i = 0; i < 50; ++i) {
            store->addPreset(userPreset(QString::number(i)));
            store->selectPreset(QString::number(i));
            // Every third preset is deleted while selected, so the selection falls back in
            // between. The last round has i = 49, and 49 % 3 is 1, so "49" stays selected.
            if (i % 3 == 0)
                store->deletePreset(QString::number(i));
        }
        store->waitForPendingWrites();
        // Many writes may be pending at once. The file must end up with the latest state,
        // whichever of them were skipped on the way.
        QCOMPARE(fileContent(), expectedFile(*store));
        QCOMPARE(store->selectedPresetId(), std::optional<QString>("49"));
    }

    void changesAreWrittenWhenTheStoreGoesAway()
    {
        {
            const auto store = loadedStore();
            QVERIFY(store);
            // There is no waitForPendingWrites here, so the destructor has to finish the write.
            store->addPreset(userPreset("kept"));
        }
        // Read directly and not through a new store, whose load would rewrite the file and could
        // hide what was missing.
        const auto content = PresetsFile::read(AppPaths::presetsFilePath());
        QVERIFY(content.presets);
        QCOMPARE(idsOf(*content.presets), (QStringList{"basic", "default", "kept"}));
    }

    void destroyedWhileLoading()
    {
        QVERIFY(writeFile(R"({"presets":[]})"));
        {
            // Destroyed at once, without the event loop having run, so the read may still be going
            // on.
            PresetStore store;
        }
        // The result of the abandoned read must not reach a destroyed store.
        QCoreApplication::processEvents();
        // A completed load would have added Basic and rewritten the file, so unchanged bytes show
        // that the result was dropped.
        QCOMPARE(fileContent(), QByteArray(R"({"presets":[]})"));
    }
};

QTEST_GUILESS_MAIN(TestPresetStore)
#include "tst_preset_store.moc"
