/*
 * Pins down how comma-separated text from a user becomes a clean list, with one data table for
 * file extensions and one for folder names. Both parsers trim the pieces, drop blank ones, lower
 * the case and keep the first of any repeats; extensions also gain a leading dot.
 */
#include "core/presets/comma_lists.h"

#include <QtTest>

class TestCommaLists : public QObject
{
    Q_OBJECT

private slots:
    void parseExtensions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only commas and spaces") << " , ,, " << QStringList{};
        // "JPG" and "jpg" both become ".jpg" and count once, ".cr3" keeps its dot, and the blank
        // piece between the two commas disappears.
        QTest::newRow("mixed case, repeats, blanks") << "JPG, .cr3, jpg  ,, MP4" << QStringList{".jpg", ".cr3", ".mp4"};
        QTest::newRow("dot kept, not doubled") << ".ARW" << QStringList{".arw"};
        QTest::newRow("two dots kept") << "..jpg" << QStringList{"..jpg"};
        // Repeats are judged after the dot is added: "mov" becomes ".mov" and so equals the second
        // piece.
        QTest::newRow("with and without dot count once") << "mov,.mov" << QStringList{".mov"};
        QTest::newRow("order of first occurrence") << "b,a,b,c,a" << QStringList{".b", ".a", ".c"};
        QTest::newRow("tabs are white space") << "\tmp4\t" << QStringList{".mp4"};
    }

    void parseExtensions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(CommaLists::parseExtensions(text), expected);
    }

    void parseFolders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        // Case is folded before comparing, so "CACHE" repeats "cache".
        QTest::newRow("case-folded repeats") << "Cache, thumbnails, CACHE" << QStringList{"cache", "thumbnails"};
        QTest::newRow("no dot added") << "proxies,.git" << QStringList{"proxies", ".git"};
        QTest::newRow("blank pieces dropped") << ",, Proxies ,  " << QStringList{"proxies"};
        QTest::newRow("inner spaces kept") << "My Cache" << QStringList{"my cache"};
    }

    void parseFolders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(CommaLists::parseFolders(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestCommaLists)
#include "tst_comma_lists.moc"
