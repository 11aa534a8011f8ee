#include "core/io/app_paths.h"
#include "core/io/data_folder_migration.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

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
        const QStringList names{"app_settings.json", "presets.json", "transfer_state.json"};
        for (const QString &name : names)
            QVERIFY(writeFile(legacy + "/" + name, name.toUtf8() + " content"));

        const auto result = DataFolderMigration::moveLegacyFiles();
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(QSet<QString>(result.movedFiles.cbegin(), result.movedFiles.cend()),
                 QSet<QString>(names.cbegin(), names.cend()));
        for (const QString &name : names)
            QCOMPARE(readFile(home.dataFile(name)), name.toUtf8() + " content");
        QVERIFY(!QDir(legacy).exists());

        // Once the data folder exists, an old folder that reappears is left alone.
        QVERIFY(writeFile(legacy + "/presets.json", "older"));
        QVERIFY(DataFolderMigration::moveLegacyFiles().movedFiles.isEmpty());
        QCOMPARE(readFile(home.presetsFile()), QByteArray("presets.json content"));
        QCOMPARE(readFile(legacy + "/presets.json"), QByteArray("older"));
    }

    void failedMoveKeepsTheOldFiles()
    {
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR");
        const QString legacy = AppPaths::legacyAppDataDir();
        QVERIFY(writeFile(legacy + "/presets.json", "mine"));
        // The data folder's parent cannot hold folders: nothing may be removed.
        qputenv("XDG_DATA_HOME", home.path("blocked").toLocal8Bit());
        QVERIFY(writeFile(home.path("blocked"), "a file"));

        const auto result = DataFolderMigration::moveLegacyFiles();
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.movedFiles.isEmpty());
        QCOMPARE(readFile(legacy + "/presets.json"), QByteArray("mine"));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
