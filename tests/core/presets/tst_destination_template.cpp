/*
 * Tables of inputs and expected texts for the pure string functions of DestinationTemplate:
 * filling in a folder pattern, taking the last part of a path, and turning enum names and sort
 * modes into labels. The time is passed in as an argument, so the results do not depend on the day
 * the tests run. Each table feeds the test function of the same name through QFETCH.
 */
#include "core/presets/destination_template.h"

#include <QtTest>

class TestDestinationTemplate : public QObject
{
    Q_OBJECT

private slots:
    void renderTemplate_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // One second before midnight, so a shift to another day would show. The single-digit month
        // and day show the padding to "01" and "05".
        const QDateTime jan5(QDate(2026, 1, 5), QTime(23, 59, 59));
        const QDateTime mar7(QDate(2025, 3, 7), QTime(8, 0));
        QTest::newRow("date levels") << "{YYYY}/{MM}/{DD}" << "/Volumes/CARD" << jan5 << "2026/01/05";
        QTest::newRow("date and name") << "{DATE}_{SOURCE_NAME}" << "/Volumes/EOS_DIGITAL" << jan5
                                       << "2026-01-05_EOS_DIGITAL";
        QTest::newRow("no tokens") << "Photos/Imports" << "/Volumes/CARD" << jan5 << "Photos/Imports";
        // Tokens match by exact case, and an unknown one is left as written rather than removed.
        QTest::newRow("lower-case token stays") << "{yyyy}/{Date}" << "/Volumes/CARD" << jan5 << "{yyyy}/{Date}";
        QTest::newRow("repeated token") << "{DD}-{DD}" << "/Volumes/CARD" << mar7 << "07-07";
        QTest::newRow("backslashes pass through") << "Photos\\{YYYY}\\{SOURCE_NAME}" << "D:\\DCIM\\100MSDCF"
                                                  << mar7 << "Photos\\2025\\100MSDCF";
        // Inserted text must not be scanned again: the folder is itself named "{DATE}" and stays
        // so, while the pattern's own {DATE} becomes 2025-03-07. Replacing the tokens one after
        // another over the whole text could break this.
        QTest::newRow("token-like source inserted literally") << "{SOURCE_NAME}/{DATE}" << "/Volumes/{DATE}"
                                                               << mar7 << "{DATE}/2025-03-07";
        QTest::newRow("no trimming") << "  {MM} " << "/Volumes/CARD" << mar7 << "  03 ";
        QTest::newRow("empty template") << "" << "/Volumes/CARD" << mar7 << "";
        // With no name between the slashes, the path itself is used, so the result is not empty.
        QTest::newRow("source of only slashes") << "{SOURCE_NAME}" << "//" << mar7 << "//";
        // The year 987 stays three digits, unlike month and day, which are padded to two.
        QTest::newRow("year without padding") << "{YYYY}" << "/x" << QDateTime(QDate(987, 12, 31), QTime(0, 0))
                                              << "987";
    }

    void renderTemplate()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, source);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(DestinationTemplate::renderTemplate(pattern, source, now), expected);
    }

    void basename_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing slash") << "/Volumes/CARD/" << "CARD";
        QTest::newRow("plain") << "/Volumes/CARD" << "CARD";
        QTest::newRow("backslashes") << "D:\\DCIM\\100MSDCF" << "100MSDCF";
        QTest::newRow("bare name") << "CARD" << "CARD";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("empty") << "" << "";
        // Both kinds of slash separate parts, whatever the platform. The trailing backslash is
        // dropped first, leaving "Day 1" as the last part.
        QTest::newRow("mixed and doubled") << "C:\\Footage//Day 1\\" << "Day 1";
    }

    void basename()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(DestinationTemplate::basename(path), expected);
    }

    void prettyEnum_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("skip") << "skip" << "Skip";
        QTest::newRow("overwrite") << "overwrite" << "Overwrite";
        QTest::newRow("rename") << "rename" << "Rename";
        QTest::newRow("camel case") << "byDate" << "By Date";
        QTest::newRow("several humps") << "mirrorByFolderName" << "Mirror By Folder Name";
        // A space goes in where a capital follows a small letter, as between "e" and "H".
        // "HTTPServer" has no such place and stays whole.
        QTest::newRow("capitals in a row keep together") << "useHTTPServer" << "Use HTTPServer";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("already capital") << "Rename" << "Rename";
    }

    void prettyEnum()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(DestinationTemplate::prettyEnum(name), expected);
    }

    void sortModeLabel_data()
    {
        QTest::addColumn<SortMode>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << SortMode::none << "None";
        QTest::newRow("byDate") << SortMode::byDate << "Date";
        // These labels are chosen per mode and not derived from the names: prettyEnum would make
        // "By Folder" of this one.
        QTest::newRow("byFolder") << SortMode::byFolder << "File type";
        QTest::newRow("mirror") << SortMode::mirror << "Mirror folders";
    }

    void sortModeLabel()
    {
        QFETCH(SortMode, mode);
        QFETCH(QString, expected);
        QCOMPARE(DestinationTemplate::sortModeLabel(mode), expected);
    }
};

QTEST_GUILESS_MAIN(TestDestinationTemplate)
#include "tst_destination_template.moc"
