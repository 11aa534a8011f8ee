// Where the catalog is: the data folder's SQLite file, or a team's PostgreSQL
// database named by $TOVANEL_CATALOG or the settings, or none at all; and
// which drive a path lies on.

#include "core/catalog/catalog_location.h"
#include "core/catalog/catalog_writer.h"
#include "core/catalog/drive_lookup.h"
#include "core/settings/app_settings.h"
#include "support/catalog_test_support.h"
#include "support/temp_data_folder.h"

#include <QSysInfo>
#include <QtTest>

using namespace CatalogTest;

class TestCatalogLocation : public QObject
{
    Q_OBJECT

private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error"); // a part of it; empty when the URL is good
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("full") << "postgresql://dit@db.local:5433/footage" << "" << "db.local" << 5433 << "dit" << "" << "footage";
        QTest::newRow("default port") << "postgresql://dit@10.0.0.2/footage" << "" << "10.0.0.2" << 5432 << "dit" << "" << "footage";
        QTest::newRow("password") << "postgres://dit:s%40cret@db/footage" << "" << "db" << 5432 << "dit" << "s@cret" << "footage";
        QTest::newRow("no user") << "postgresql://db/footage" << "" << "db" << 5432 << "" << "" << "footage";
        QTest::newRow("other scheme") << "mysql://dit@db/footage" << "not a postgresql:// URL" << "" << 0 << "" << "" << "";
        QTest::newRow("no database") << "postgresql://dit@db" << "needs a host and a database" << "" << 0 << "" << "" << "";
        QTest::newRow("no host") << "postgresql:///footage" << "needs a host and a database" << "" << 0 << "" << "" << "";
        QTest::newRow("not a URL") << "footage" << "not a postgresql:// URL" << "" << 0 << "" << "" << "";
    }

    void urls()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        QString problem;
        const std::optional<CatalogLocation> location = CatalogLocation::fromUrl(url, &problem);
        QCOMPARE(location.has_value(), error.isEmpty());
        if (!location) {
            QVERIFY2(problem.contains(error), qPrintable(problem));
            QVERIFY2(!problem.contains(QStringLiteral("s@cret")), qPrintable(problem));
            return;
        }
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QCOMPARE(location->kind, CatalogLocation::Kind::postgresql);
        QCOMPARE(location->host, host);
        QCOMPARE(location->port, port);
        QCOMPARE(location->user, user);
        QCOMPARE(location->password, password);
        QCOMPARE(location->database, database);
        QVERIFY(!location->display().contains(QStringLiteral("s@cret")));
    }

    void environmentThenSettingsThenDataFolder()
    {
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_CATALOG");
        QString error;
        QCOMPARE(CatalogLocation::current(&error)->sqlitePath, home.dataFile(QStringLiteral("catalog.sqlite")));
        AppSettings settings;
        settings.catalogUrl = QStringLiteral("postgresql://dit@settings-host/footage");
        QVERIFY(FileWriter::writeNow(home.settingsFile(), AppSettingsFile::encode(settings)).ok);
        QCOMPARE(CatalogLocation::current(&error)->host, QStringLiteral("settings-host"));
        qputenv("TOVANEL_CATALOG", "postgresql://dit@env-host:6000/footage");
        QCOMPARE(CatalogLocation::current(&error)->host, QStringLiteral("env-host"));
        qputenv("TOVANEL_CATALOG", "sqlite:footage");
        QVERIFY(!CatalogLocation::current(&error));
        QVERIFY2(error.contains(QStringLiteral("sqlite:footage")), qPrintable(error));
        // No catalog at all: nothing opens, nothing is written or queued.
        qputenv("TOVANEL_CATALOG", "off");
        const std::optional<CatalogLocation> off = CatalogLocation::current(&error);
        QVERIFY(off);
        QCOMPARE(off->kind, CatalogLocation::Kind::off);
        CatalogConnection connection(*off);
        QCOMPARE(connection.open(), QStringLiteral("the catalog is off (TOVANEL_CATALOG=off)"));
        {
            CatalogWriter writer({.location = off, .queuePath = home.dataFile(QStringLiteral("queue.jsonl"))});
            writer.add({copyEntry(cardRoll(), "DCIM/C0001.MP4", 1, drive("RAID-A"))});
            writer.flush();
        }
        QVERIFY(!QFile::exists(home.dataFile(QStringLiteral("queue.jsonl"))));
        QVERIFY(!QFile::exists(home.dataFile(QStringLiteral("catalog.sqlite"))));
        qunsetenv("TOVANEL_CATALOG");
    }

    void drives_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("key");
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("on a mounted drive") << "/media/RAID-A/A001/C0001.MP4" << "/media/RAID-A" << "mount:" + host + ":/media/RAID-A";
        QTest::newRow("the longest mount point wins") << "/media/RAID-A/inner/x.mp4" << "/media/RAID-A/inner" << "mount:" + host + ":/media/RAID-A/inner";
        QTest::newRow("a name that only begins like a mount point") << "/media/RAID-AB/x.mp4" << "/" << "mount:" + host + ":/";
        QTest::newRow("the root file system") << "/home/dit/x.mp4" << "/" << "mount:" + host + ":/";
        QTest::newRow("a mount point itself") << "/media/RAID-A/inner" << "/media/RAID-A/inner" << "mount:" + host + ":/media/RAID-A/inner";
    }

    void drives()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        QFETCH(QString, key);
        // Sources that are no block devices have no UUID: the computer and the
        // mount point tell them apart.
        DriveLookup lookup({{"/", "overlay", "overlay", "/"},
                            {"/media/RAID-A", "raid-a", "tmpfs", "/"},
                            {"/media/RAID-A/inner", "inner", "tmpfs", "/"}});
        const CatalogDrive drive = lookup.driveOf(path);
        QCOMPARE(drive.mountPoint, mountPoint);
        QCOMPARE(drive.key, key);
        QVERIFY(drive.volumeUuid.isEmpty());
    }

    // One lookup serves a whole batch: the files of a folder share its
    // drive, but not a file something is mounted on, nor what lies below a
    // folder mounted on later in the batch.
    void oneLookupForManyPaths()
    {
        DriveLookup lookup({{"/", "overlay", "overlay", "/"},
                            {"/media/RAID-A", "raid-a", "tmpfs", "/"},
                            {"/media/RAID-A/inner", "inner", "tmpfs", "/"},
                            {"/media/RAID-A/A001/bound.mov", "bound", "tmpfs", "/"}});
        const QList<std::pair<QString, QString>> expected = {
            {"/media/RAID-A/A001/C0001.MP4", "/media/RAID-A"},
            {"/media/RAID-A/A001/C0002.MP4", "/media/RAID-A"},
            {"/media/RAID-A/A001/bound.mov", "/media/RAID-A/A001/bound.mov"},
            {"/media/RAID-A/A001/C0003.MP4", "/media/RAID-A"},
            {"/media/RAID-A/inner", "/media/RAID-A/inner"},
            {"/media/RAID-A/inner/x.mp4", "/media/RAID-A/inner"},
            {"/media/RAID-A/y.mp4", "/media/RAID-A"},
            {"/home/dit/x.mp4", "/"},
        };
        for (const auto &[path, mountPoint] : expected)
            QCOMPARE(lookup.driveOf(path).mountPoint, mountPoint);
    }
};

QTEST_GUILESS_MAIN(TestCatalogLocation)
#include "tst_catalog_location.moc"
