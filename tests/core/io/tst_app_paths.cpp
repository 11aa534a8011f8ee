#include "core/io/app_paths.h"
#include "core/io/data_folder_migration.h"
#include "support/small_drive.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QtTest>

using TestFiles::readFile;
using TestFiles::writeFile;

class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    void joinPath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("joined");
        QTest::newRow("home") << "/Users/user" << "Library/Application Support/Tovanel"
                              << "/Users/user/Library/Application Support/Tovanel";
        QTest::newRow("trailing slash") << "/Users/user/" << "x" << "/Users/user/x";
        QTest::newRow("empty base") << "" << "x" << "/x";
        QTest::newRow("backslashes") << "C:\\data" << "a\\b" << "C:/data/a/b";
        QTest::newRow("leading slash in tail") << "/a" << "/b" << "/a//b";
        QTest::newRow("empty tail") << "/a" << "" << "/a/";
    }

    void joinPath()
    {
        QFETCH(QString, base);
        QFETCH(QString, tail);
        QFETCH(QString, joined);
        QCOMPARE(AppPaths::joinPath(base, tail), joined);
    }

    void dataFolder_data()
    {
        // Paths relative to the temporary folder; "-" leaves the variable unset.
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("override wins") << "custom" << "share" << "custom";
        QTest::newRow("XDG data home") << "-" << "share" << "share/Tovanel";
        QTest::newRow("default under home") << "-" << "-" << ".local/share/Tovanel";
        QTest::newRow("empty override ignored") << "" << "-" << ".local/share/Tovanel";
    }

    void dataFolder()
    {
        QFETCH(QString, override);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, folder);
        TestSupport::TempDataFolder home;
        const auto set = [&](const char *name, const QString &value) {
            if (value == "-")
                qunsetenv(name);
            else
                qputenv(name, (value.isEmpty() ? QString() : home.path(value)).toLocal8Bit());
        };
        set("TOVANEL_DATA_DIR", override);
        set("XDG_DATA_HOME", xdgDataHome);
        QCOMPARE(AppPaths::appDataDir(), home.path(folder));
        QVERIFY(!QDir(AppPaths::appDataDir()).exists()); // computing never creates it
        QCOMPARE(AppPaths::settingsFilePath(), AppPaths::appDataDir() + "/app_settings.json");
        QCOMPARE(AppPaths::legacyAppDataDir(),
                 override == "-" || override.isEmpty() ? home.path("Library/Application Support/Tovanel") : QString());
        QVERIFY(AppPaths::ensureAppDataDir());
        QVERIFY(QDir(AppPaths::appDataDir()).exists());
    }

    void legacyFilesMoveOnce()
    {
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR");
        const QString legacy = AppPaths::legacyAppDataDir();
        const QStringList names{"app_settings.json", "card_ledger.json", "presets.json", "records/1797.jsonl",
                                "records/1798.jsonl", "transfer_state.json"};
        for (const QString &name : names)
            QVERIFY(writeFile(legacy + "/" + name, name.toUtf8() + " content"));
        QVERIFY(QDir().mkpath(legacy + "/records/empty"));
        // The app holds the lock while it moves.
        QVERIFY(QDir().mkpath(home.dataFolder()));
        QLockFile lock(home.dataFile(AppPaths::lockFileName()));
        QVERIFY(lock.tryLock(0));

        const auto result = DataFolderMigration::moveLegacyFiles();
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.dataFolder, home.dataFolder());
        QCOMPARE(result.movedFiles, names);
        for (const QString &name : names)
            QCOMPARE(readFile(home.dataFile(name)), name.toUtf8() + " content");
        QVERIFY2(!QDir(legacy).exists(), qPrintable(TestFiles::filesBelow(legacy).join(", ")));
        QCOMPARE(QDir(home.dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"app_settings.json", "card_ledger.json", "presets.json", "records", "tovanel.lock",
                              "transfer_state.json"}));

        // Once the data folder holds files, an old folder that reappears is left alone.
        QVERIFY(writeFile(legacy + "/presets.json", "older"));
        QCOMPARE(DataFolderMigration::moveLegacyFiles().movedFiles, QStringList());
        QCOMPARE(readFile(home.presetsFile()), QByteArray("presets.json content"));
        QCOMPARE(readFile(legacy + "/presets.json"), QByteArray("older"));
        QCOMPARE(DataFolderMigration::folderInUse(), home.dataFolder());
    }

    void failedMoveLeavesTheOldFolderAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("data folder cannot be made") << "blocked" << "cannot create the folder";
        QTest::newRow("disk fills during the move") << "small disk" << "No space left on device";
    }

    void failedMoveLeavesTheOldFolderAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR");
        const QString legacy = AppPaths::legacyAppDataDir();
        // The job list is larger than the small disk: it fills in the middle.
        const QHash<QString, QByteArray> files{{"presets.json", "mine"},
                                               {"transfer_state.json", TestFiles::patternBytes(3 << 20)},
                                               {"records/7.jsonl", "records"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(writeFile(legacy + "/" + it.key(), it.value()));
        TestSupport::SmallDrive drive(1 << 20);
        if (failure == "small disk") {
            REQUIRE_SMALL_DRIVE(drive);
            qputenv("XDG_DATA_HOME", drive.path().toLocal8Bit());
        } else {
            // The data folder's parent cannot hold folders.
            qputenv("XDG_DATA_HOME", home.path("blocked").toLocal8Bit());
            QVERIFY(writeFile(home.path("blocked"), "a file"));
        }
        const QString data = AppPaths::appDataDir();

        const auto result = DataFolderMigration::moveLegacyFiles();
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(result.movedFiles.isEmpty());
        // The old folder is used as it was; the new one holds nothing of it.
        QCOMPARE(result.dataFolder, legacy);
        QCOMPARE(TestFiles::filesBelow(legacy).size(), files.size());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(readFile(legacy + "/" + it.key()), it.value());
        QCOMPARE(TestFiles::filesBelow(data), QStringList());
        QCOMPARE(DataFolderMigration::folderInUse(), legacy);

        // A later start with room moves everything.
        if (failure == "small disk") {
            qputenv("XDG_DATA_HOME", home.path("share").toLocal8Bit());
            const auto later = DataFolderMigration::moveLegacyFiles();
            QVERIFY2(later.error.isEmpty(), qPrintable(later.error));
            QCOMPARE(readFile(AppPaths::stateFilePath()), files.value("transfer_state.json"));
            QVERIFY(!QDir(legacy).exists());
        }
    }

    void moveCutShortIsTakenUpAtTheNextStart()
    {
        // The process ended after the whole copy was made and one file was
        // put in place: the rest follows and the old files go.
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR");
        const QString legacy = AppPaths::legacyAppDataDir();
        const QString data = home.dataFolder();
        for (const QString name : {"presets.json", "transfer_state.json", "records/7.jsonl"}) {
            QVERIFY(writeFile(legacy + "/" + name, name.toUtf8()));
            if (name != "presets.json")
                QVERIFY(writeFile(data + "/.moved/" + name, name.toUtf8()));
        }
        QVERIFY(writeFile(data + "/presets.json", "presets.json"));
        QCOMPARE(DataFolderMigration::folderInUse(), legacy); // until the move is finished

        const auto result = DataFolderMigration::moveLegacyFiles();
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(TestFiles::filesBelow(data), (QStringList{"presets.json", "records/7.jsonl", "transfer_state.json"}));
        QCOMPARE(readFile(data + "/records/7.jsonl"), QByteArray("records/7.jsonl"));
        QVERIFY(!QDir(legacy).exists());
        QCOMPARE(DataFolderMigration::folderInUse(), data);
    }

    void anOldFileThatDiffersFromItsCopyStays()
    {
        // Changed after it was copied (by an older build still running on
        // it): only what was compared equal is removed.
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR");
        const QString legacy = AppPaths::legacyAppDataDir();
        const QString data = home.dataFolder();
        QVERIFY(writeFile(legacy + "/presets.json", "changed since"));
        QVERIFY(writeFile(legacy + "/app_settings.json", "settings"));
        QVERIFY(writeFile(data + "/.moved/presets.json", "as copied"));
        QVERIFY(writeFile(data + "/.moved/app_settings.json", "settings"));

        const auto result = DataFolderMigration::moveLegacyFiles();
        QCOMPARE(result.movedFiles, QStringList{"app_settings.json"});
        QCOMPARE(TestFiles::filesBelow(legacy), QStringList{"presets.json"});
        QCOMPARE(readFile(legacy + "/presets.json"), QByteArray("changed since"));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
