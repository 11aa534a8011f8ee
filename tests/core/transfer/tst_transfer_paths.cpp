#include "core/transfer/transfer_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TransferPaths;

class TestTransferPaths : public QObject
{
    Q_OBJECT

private slots:
    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("withoutExt");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("dir");
        QTest::newRow("plain") << "/a/b/clip.MP4" << "clip.MP4" << "clip" << ".MP4" << "/a/b";
        QTest::newRow("two dots") << "/a/a.tar.gz" << "a.tar.gz" << "a.tar" << ".gz" << "/a";
        QTest::newRow("hidden") << "/a/.hidden" << ".hidden" << "" << ".hidden" << "/a";
        QTest::newRow("no extension") << "/a/README" << "README" << "README" << "" << "/a";
        QTest::newRow("trailing dot") << "/a/name." << "name." << "name" << "." << "/a";
        QTest::newRow("trailing slash") << "/a/b/" << "" << "" << "" << "/a/b";
        QTest::newRow("no slash") << "file.txt" << "file.txt" << "file" << ".txt" << "";
        QTest::newRow("root file") << "/file.txt" << "file.txt" << "file" << ".txt" << "";
        QTest::newRow("backslashes") << "C:\\cards\\clip.mov" << "clip.mov" << "clip" << ".mov" << "C:/cards";
        QTest::newRow("dot in folder") << "/a.b/c" << "c" << "c" << "" << "/a.b";
    }

    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(QString, withoutExt);
        QFETCH(QString, ext);
        QFETCH(QString, dir);
        QCOMPARE(basename(path), base);
        QCOMPARE(basenameWithoutExt(path), withoutExt);
        QCOMPARE(extension(path), ext);
        QCOMPARE(dirname(path), dir);
    }

    void joinAndRelative_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("relative");
        QTest::newRow("inside") << "/card/DCIM/100/a.jpg" << "/card" << "DCIM/100/a.jpg";
        QTest::newRow("source with slash") << "/card/DCIM/a.jpg" << "/card/" << "DCIM/a.jpg";
        QTest::newRow("outside") << "/other/a.jpg" << "/card" << "a.jpg";
        QTest::newRow("text prefix only") << "/cardx/a.jpg" << "/card" << "x/a.jpg";
        QTest::newRow("backslashes") << "C:\\card\\a.jpg" << "C:\\card" << "a.jpg";
    }

    void joinAndRelative()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QString, relative);
        QCOMPARE(relativePath(file, source), relative);
        QCOMPARE(join("/dest", "a"), QStringLiteral("/dest/a"));
        QCOMPARE(join("/dest/", "a"), QStringLiteral("/dest/a"));
        QCOMPARE(join("", "a"), QStringLiteral("/a"));
        QCOMPARE(join("/dest", "/a"), QStringLiteral("/dest//a"));
    }

    void normalize_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("exts");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("mixed") << QStringList{" MP4 ", ".mov", ".Mp4"} << QStringList{".mp4", ".mov"}
                               << QStringList{"mp4", ".mov", ".mp4"};
        QTest::newRow("empties") << QStringList{"", "  ", "Proxy", "proxy"} << QStringList{".proxy"}
                                 << QStringList{"proxy"};
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    }

    void normalize()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, exts);
        QFETCH(QStringList, folders);
        QCOMPARE(normalizeExts(entries), exts);
        QCOMPARE(normalizeFolders(entries), folders);
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("includeExtensions");
        QTest::addColumn<QStringList>("excludeFolders");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("passes");
        const QStringList proxy{"proxy"};
        const QStringList mp4{".mp4"};
        QTest::newRow("excluded folder any case") << QStringList{} << proxy << "/src/Clip/PROXY/a.mp4" << false;
        QTest::newRow("file named like folder") << QStringList{} << proxy << "/src/proxy.mp4" << true;
        QTest::newRow("folder with longer name") << QStringList{} << proxy << "/src/proxyfiles/a.mp4" << true;
        QTest::newRow("source's own name never tested") << QStringList{} << QStringList{"src"} << "/src/a.mp4"
                                                        << true;
        QTest::newRow("entry with slash never matches") << QStringList{} << QStringList{"clip/proxy"}
                                                        << "/src/clip/proxy/a.mp4" << true;
        QTest::newRow("extension any case") << mp4 << QStringList{} << "/src/A.MP4" << true;
        QTest::newRow("no extension rejected") << mp4 << QStringList{} << "/src/README" << false;
        QTest::newRow("other extension") << mp4 << QStringList{} << "/src/a.mov" << false;
        QTest::newRow("no filters") << QStringList{} << QStringList{} << "/src/x/README" << true;
        QTest::newRow("outside source") << QStringList{} << proxy << "/elsewhere/proxy/a.mp4" << true;
    }

    void filters()
    {
        QFETCH(QStringList, includeExtensions);
        QFETCH(QStringList, excludeFolders);
        QFETCH(QString, file);
        QFETCH(bool, passes);
        TransferJob job;
        job.source = "/src";
        job.includeExtensions = includeExtensions;
        job.excludeFolders = excludeFolders;
        QCOMPARE(passesFilters(job, file), passes);
    }

    void sortLayouts_data()
    {
        QTest::addColumn<SortMode>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("destination");
        QTest::newRow("none") << SortMode::none << "/card" << "/card/DCIM/a.jpg" << "/dest/a.jpg";
        QTest::newRow("mirror") << SortMode::mirror << "/card" << "/card/DCIM/100/a.jpg" << "/dest/DCIM/100/a.jpg";
        QTest::newRow("mirror, source with slash") << SortMode::mirror << "/card/" << "/card/DCIM/a.jpg"
                                                   << "/dest/DCIM/a.jpg";
        QTest::newRow("mirror outside source") << SortMode::mirror << "/card" << "/x/a.jpg" << "/dest/a.jpg";
        QTest::newRow("by type") << SortMode::byFolder << "/card" << "/card/c/clip.Mp4" << "/dest/MP4/clip.Mp4";
        QTest::newRow("by type, none") << SortMode::byFolder << "/card" << "/card/notes" << "/dest/NO_EXTENSION/notes";
        QTest::newRow("by type, trailing dot") << SortMode::byFolder << "/card" << "/card/odd." << "/dest/odd.";
    }

    void sortLayouts()
    {
        QFETCH(SortMode, mode);
        QFETCH(QString, source);
        QFETCH(QString, file);
        QFETCH(QString, destination);
        TransferJob job;
        job.source = source;
        job.destination = "/dest";
        job.sortMode = mode;
        QCOMPARE(buildSortedDestinationPath(job, file), destination);
    }

    void byDateUsesLocalModificationDay()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("clip.mp4");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2024, 3, 7), QTime(12, 30)), QFileDevice::FileModificationTime));
        f.close();
        TransferJob job;
        job.source = dir.path();
        job.destination = "/dest";
        job.sortMode = SortMode::byDate;
        QCOMPARE(dateFolderForFile(file), QStringLiteral("2024-03-07"));
        QCOMPARE(buildSortedDestinationPath(job, file), QStringLiteral("/dest/2024-03-07/clip.mp4"));
        QCOMPARE(dateFolderForFile(dir.filePath("missing")), QStringLiteral("Unknown Date"));
    }

    void fileTypeFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("lower") << "a.mp4" << "MP4";
        QTest::newRow("upper") << "a.MP4" << "MP4";
        QTest::newRow("none") << "notes" << "NO_EXTENSION";
        QTest::newRow("dot only") << "a." << "";
        QTest::newRow("hidden") << ".hidden" << "HIDDEN";
    }

    void fileTypeFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(fileTypeFolderName(path), folder);
    }
};

QTEST_GUILESS_MAIN(TestTransferPaths)
#include "tst_transfer_paths.moc"
