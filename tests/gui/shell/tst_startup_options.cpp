/*
 * Passes whole argument lists, program name first, to StartupOptions::launchedAtStartup() and
 * compares its answer with the one in the table.
 */
#include "gui/shell/startup_options.h"

#include <QtTest>

class TestStartupOptions : public QObject
{
    Q_OBJECT

private slots:
    void launchedAtStartup_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("expected");
        QTest::newRow("flag among others") << QStringList{"tovanel", "--startup", "--verbose"} << true;
        // The argument has to match exactly: a value after the flag makes it a different argument,
        // and so does the capital in the next row.
        QTest::newRow("flag with value") << QStringList{"tovanel", "--startup=yes"} << false;
        QTest::newRow("other capitals") << QStringList{"tovanel", "--Startup"} << false;
        QTest::newRow("no arguments") << QStringList{"tovanel"} << false;
    }

    void launchedAtStartup()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, expected);
        QCOMPARE(StartupOptions::launchedAtStartup(arguments), expected);
    }
};

QTEST_GUILESS_MAIN(TestStartupOptions)
#include "tst_startup_options.moc"
