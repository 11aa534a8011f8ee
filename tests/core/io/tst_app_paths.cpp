#include "core/io/app_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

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

    void dataFolderFollowsHome()
    {
        QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        QCOMPARE(AppPaths::appDataDir(), home.path() + "/Library/Application Support/Tovanel");
        QVERIFY(!QDir(AppPaths::appDataDir()).exists()); // computing never creates it
        QCOMPARE(AppPaths::settingsFilePath(), AppPaths::appDataDir() + "/app_settings.json");
        QVERIFY(AppPaths::ensureAppDataDir());
        QVERIFY(QDir(AppPaths::appDataDir()).exists());
    }

    void dataFolderWithoutHomeUsesWorkingDirectory()
    {
        const QByteArray savedHome = qgetenv("HOME");
        const QString savedCwd = QDir::currentPath();
        qunsetenv("HOME");
        QDir::setCurrent(QStringLiteral("/"));
        const QString folder = AppPaths::appDataDir();
        QDir::setCurrent(savedCwd);
        qputenv("HOME", savedHome);
        QCOMPARE(folder, QStringLiteral("/Library/Application Support/Tovanel"));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
