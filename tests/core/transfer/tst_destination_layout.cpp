/*
 * Checks the pure rules that turn a source file's relative path into a destination path and decide
 * whether it is copied at all. No file is touched: paths such as "/dest" are only bytes to compute
 * with. Each test function takes its rows from the _data function of the same name, apart from the
 * one for temporary names, which needs no table. The rules build on each other: the split into
 * stem and extension tested first also shows in the folders by type and in the numbered names.
 */
#include "core/transfer/destination_layout.h"
#include "core/transfer/transfer_filters.h"

#include <QDateTime>
#include <QtTest>

using namespace DestinationLayout;

// Where files go and which files go: names are bytes, "/" the only separator.
class TestDestinationLayout : public QObject
{
    Q_OBJECT

private slots:
    void nameParts_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("withoutExt");
        QTest::addColumn<QByteArray>("ext");
        QTest::addColumn<QByteArray>("typeFolder");
        QTest::newRow("plain") << QByteArray("clip.MP4") << QByteArray("clip") << QByteArray(".MP4") << QByteArray("MP4");
        // Only the last dot splits, so the type folder is GZ and not TAR.GZ.
        QTest::newRow("two dots") << QByteArray("a.tar.gz") << QByteArray("a.tar") << QByteArray(".gz") << QByteArray("GZ");
        // A leading dot counts like any other: the stem is empty and the whole name is the
        // extension.
        QTest::newRow("hidden") << QByteArray(".hidden") << QByteArray() << QByteArray(".hidden") << QByteArray("HIDDEN");
        QTest::newRow("no extension") << QByteArray("README") << QByteArray("README") << QByteArray()
                                      << QByteArray("NO_EXTENSION");
        // The extension is a lone dot, which leaves an empty folder name rather than NO_EXTENSION.
        // In layouts_data() the file "odd." therefore lands directly in the destination.
        QTest::newRow("trailing dot") << QByteArray("name.") << QByteArray("name") << QByteArray(".") << QByteArray();
        QTest::newRow("backslash is part of the name") << QByteArray("take\\1.mov") << QByteArray("take\\1")
                                                       << QByteArray(".mov") << QByteArray("MOV");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.mp4") << QByteArray("caf\xe9") << QByteArray(".mp4")
                                   << QByteArray("MP4");
        // The byte that is not valid UTF-8 passes through unchanged while the ASCII letters around
        // it become upper case.
        QTest::newRow("not UTF-8 extension") << QByteArray("a.m\xe9v") << QByteArray("a") << QByteArray(".m\xe9v")
                                             << QByteArray("M\xe9V");
        // Valid UTF-8 is raised as text, not only its ASCII letters: the bytes c3 a9 become c3 89.
        QTest::newRow("non-ASCII extension") << QByteArray("a.\xc3\xa9t\xc3\xa9") << QByteArray("a")
                                             << QByteArray(".\xc3\xa9t\xc3\xa9") << QByteArray("\xc3\x89T\xc3\x89");
    }

    void nameParts()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, withoutExt);
        QFETCH(QByteArray, ext);
        QFETCH(QByteArray, typeFolder);
        QCOMPARE(basenameWithoutExt(name), withoutExt);
        QCOMPARE(extension(name), ext);
        QCOMPARE(fileTypeFolderName(name), typeFolder);
    }

    void layouts_data()
    {
        // Milliseconds times 1'000'000 gives nanoseconds, which for this date still fits in
        // qint64. The time is built as local time, so the expected folder 2024-03-07 holds in
        // whatever zone the test runs.
        const qint64 march7 = QDateTime(QDate(2024, 3, 7), QTime(12, 30)).toMSecsSinceEpoch() * 1'000'000;
        QTest::addColumn<SortMode>("mode");
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<qint64>("modifiedNs");
        QTest::addColumn<QByteArray>("destination");
        // Without sorting, the source folders are dropped and only the file name is kept; mirror
        // keeps the whole relative path.
        QTest::newRow("none") << SortMode::none << QByteArray("DCIM/a.jpg") << march7 << QByteArray("/dest/a.jpg");
        QTest::newRow("mirror") << SortMode::mirror << QByteArray("DCIM/100/a.jpg") << march7
                                << QByteArray("/dest/DCIM/100/a.jpg");
        QTest::newRow("by date, local day") << SortMode::byDate << QByteArray("c/clip.mp4") << march7
                                            << QByteArray("/dest/2024-03-07/clip.mp4");
        // Only the folder is put in upper case; the file keeps its own spelling, "Mp4".
        QTest::newRow("by type") << SortMode::byFolder << QByteArray("c/clip.Mp4") << march7
                                 << QByteArray("/dest/MP4/clip.Mp4");
        QTest::newRow("by type, none") << SortMode::byFolder << QByteArray("notes") << march7
                                       << QByteArray("/dest/NO_EXTENSION/notes");
        QTest::newRow("by type, trailing dot") << SortMode::byFolder << QByteArray("odd.") << march7
                                               << QByteArray("/dest/odd.");
        // A backslash, a byte that is not UTF-8, "%1" and a line break must all arrive unchanged,
        // which a detour through text or a format string could spoil.
        QTest::newRow("mirror keeps bytes") << SortMode::mirror << QByteArray("100\\x/caf\xe9 %1\n.mp4") << march7
                                            << QByteArray("/dest/100\\x/caf\xe9 %1\n.mp4");
    }

    void layouts()
    {
        QFETCH(SortMode, mode);
        QFETCH(QByteArray, relative);
        QFETCH(qint64, modifiedNs);
        QFETCH(QByteArray, destination);
        QCOMPARE(destinationFor(FsPath("/dest"), mode, relative, modifiedNs).bytes(), destination);
        // A slash at the end of the root must not change the result, for example by doubling the
        // separator.
        QCOMPARE(destinationFor(FsPath("/dest/"), mode, relative, modifiedNs).bytes(), destination);
    }

    void numberedNames_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QByteArray>("numbered");
        // The number goes between stem and extension, so the copy keeps its type.
        QTest::newRow("extension") << QByteArray("/d/clip.mp4") << qint64(2) << QByteArray("/d/clip (2).mp4");
        QTest::newRow("none") << QByteArray("/d/README") << qint64(1) << QByteArray("/d/README (1)");
        // Names are never put through a format string: "%" stays itself.
        QTest::newRow("percent") << QByteArray("/d/take%2.txt") << qint64(1) << QByteArray("/d/take%2 (1).txt");
        QTest::newRow("percent in extension") << QByteArray("/d/shot%1.mov") << qint64(3)
                                              << QByteArray("/d/shot%1 (3).mov");
        // The stem is empty here, so the number comes before the dot, and the result starts with a
        // space and is no longer hidden.
        QTest::newRow("hidden") << QByteArray("/d/.hidden") << qint64(1) << QByteArray("/d/ (1).hidden");
    }

    void numberedNames()
    {
        QFETCH(QByteArray, path);
        QFETCH(qint64, n);
        QFETCH(QByteArray, numbered);
        QCOMPARE(numberedName(FsPath(path), n).bytes(), numbered);
    }

    void temporaryNames()
    {
        QCOMPARE(temporaryNameFor(FsPath("/d/clip.mp4")).bytes(), QByteArray("/d/.clip.mp4.tovanel-partial"));
        // A name near the system's limit still gets a hidden name that fits,
        // and always the same one.
        const FsPath longName(QByteArray("/d/") + QByteArray(250, 'a'));
        // The plain pattern would need 1 + 250 + 16 = 267 bytes, above the 255 allowed for a name,
        // so a long name has to be shortened.
        const QByteArray hidden = temporaryNameFor(longName).name();
        QVERIFY(hidden.startsWith('.'));
        QVERIFY(hidden.size() <= 255);
        // A later run can find a partial copy again only if the name comes out the same, and two
        // long names must not share one partial file.
        QCOMPARE(temporaryNameFor(longName), temporaryNameFor(longName));
        QVERIFY(temporaryNameFor(longName) != temporaryNameFor(FsPath(QByteArray("/d/") + QByteArray(250, 'b'))));
    }

    void normalize_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("exts");
        QTest::addColumn<QStringList>("folders");
        // Entries are trimmed, put in lower case and freed of duplicates in order of first
        // appearance. Extensions also gain a missing dot, so " MP4 " and ".Mp4" merge into ".mp4";
        // folder names gain none, so "mp4" and ".mp4" stay apart.
        QTest::newRow("mixed") << QStringList{" MP4 ", ".mov", ".Mp4"} << QStringList{".mp4", ".mov"}
                               << QStringList{"mp4", ".mov", ".mp4"};
        // Entries that are empty after trimming are dropped, so a blank field does not turn into a
        // filter.
        QTest::newRow("empties") << QStringList{"", "  ", "Proxy", "proxy"} << QStringList{".proxy"}
                                 << QStringList{"proxy"};
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    }

    void normalize()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, exts);
        QFETCH(QStringList, folders);
        QCOMPARE(TransferFilters::normalizeExts(entries), exts);
        QCOMPARE(TransferFilters::normalizeFolders(entries), folders);
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("includeExtensions");
        QTest::addColumn<QStringList>("excludeFolders");
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("passes");
        const QStringList mp4{".mp4"};
        const QStringList proxy{"proxy"};
        QTest::newRow("excluded folder any case") << QStringList{} << proxy << QByteArray("Clip/PROXY/a.mp4") << false;
        QTest::newRow("file named like folder") << QStringList{} << proxy << QByteArray("proxy.mp4") << true;
        // A folder has to match as a whole; sharing the beginning "proxy" is not enough.
        QTest::newRow("folder with longer name") << QStringList{} << proxy << QByteArray("proxyfiles/a.mp4") << true;
        // Folders are compared one path part at a time, and no part contains a slash, so such an
        // entry excludes nothing.
        QTest::newRow("entry with slash never matches") << QStringList{} << QStringList{"clip/proxy"}
                                                        << QByteArray("clip/proxy/a.mp4") << true;
        QTest::newRow("extension any case") << mp4 << QStringList{} << QByteArray("A.MP4") << true;
        // Once extensions are listed, a file without one is left out; with an empty list, as in
        // "no filters", it passes.
        QTest::newRow("no extension rejected") << mp4 << QStringList{} << QByteArray("README") << false;
        QTest::newRow("other extension") << mp4 << QStringList{} << QByteArray("a.mov") << false;
        QTest::newRow("no filters") << QStringList{} << QStringList{} << QByteArray("x/README") << true;
        // Both filters are active here, and the bytes e9 and ff must neither hide the extension
        // nor make the folder match.
        QTest::newRow("name not UTF-8") << mp4 << proxy << QByteArray("caf\xe9/b\xff.mp4") << true;
    }

    void filters()
    {
        QFETCH(QStringList, includeExtensions);
        QFETCH(QStringList, excludeFolders);
        QFETCH(QByteArray, relative);
        QFETCH(bool, passes);
        QCOMPARE(TransferFilters::passes(includeExtensions, excludeFolders, relative), passes);
    }
};

QTEST_GUILESS_MAIN(TestDestinationLayout)
#include "tst_destination_layout.moc"
