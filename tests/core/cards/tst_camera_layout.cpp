/*
 * Checks which folders of a card are chosen for import, using real folder trees in a temporary
 * place and, for unusual root paths, plain strings. FakeCard builds a tree, mediaFolders() looks
 * through it, and its result goes into importSources() together with the full card switch.
 * hasCameraLayout() is asked about the same tree, and findFolder() is tested on its own for letter
 * case. Each table of rows feeds the test function of the same name without _data.
 */
#include "core/cards/camera_layout.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A fake card: folders and empty files below a temporary root.
class FakeCard
{
public:
    // Folders are made first, so a file may be named inside one of them. Opening a file for
    // writing is enough to create it empty; mkpath also makes the parents, so
    // "PRIVATE/M4ROOT/CLIP" yields three levels.
    explicit FakeCard(const QStringList &folders, const QStringList &files = {})
    {
        for (const QString &folder : folders)
            QDir().mkpath(m_root.filePath(folder));
        for (const QString &name : files) {
            QFile file(m_root.filePath(name));
            file.open(QIODevice::WriteOnly);
        }
    }
    QString root() const { return m_root.path(); }

private:
    // Deletes the tree when the FakeCard goes out of scope, so root() is of use only while the
    // card lives.
    QTemporaryDir m_root;
};

class TestCameraLayout : public QObject
{
    Q_OBJECT

private slots:
    void importSources_data()
    {
        // Folders and files on the card; the Import full card switch; the
        // sources, relative to the card's root ("." is the root itself).
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("fullCard");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("cameraLayout");

        QTest::newRow("stills camera") << QStringList{"DCIM/100CANON"} << QStringList{} << false << QStringList{"DCIM"} << true;
        // The switch changes the sources but not the answer about the layout, which stays true
        // here.
        QTest::newRow("stills camera, full card") << QStringList{"DCIM/100CANON"} << QStringList{} << true << QStringList{"."} << true;
        QTest::newRow("Sony: photos and clips")
            << QStringList{"DCIM/100MSDCF", "PRIVATE/M4ROOT/CLIP", "PRIVATE/M4ROOT/SUB"} << QStringList{} << false
            << QStringList{"DCIM", "PRIVATE/M4ROOT"} << true; // sub-clips, proxies and the database too
        QTest::newRow("Sony, full card")
            << QStringList{"DCIM/100MSDCF", "PRIVATE/M4ROOT/CLIP"} << QStringList{} << true << QStringList{"."} << true;
        QTest::newRow("AVCHD") << QStringList{"PRIVATE/AVCHD/BDMV/STREAM"} << QStringList{} << false << QStringList{"PRIVATE/AVCHD"} << true;
        QTest::newRow("P2") << QStringList{"CONTENTS/VIDEO", "CONTENTS/AUDIO"} << QStringList{} << false << QStringList{"CONTENTS"} << true;
        QTest::newRow("XDCAM") << QStringList{"XDROOT/Clip"} << QStringList{} << false << QStringList{"XDROOT"} << true;
        // A case-sensitive file system would not find "DCIM" on this card, so the result must
        // carry the names found on disk and not the standard spelling.
        QTest::newRow("spelling kept from the card")
            << QStringList{"dcim/100gopro", "Private/m4root/Clip"} << QStringList{} << false << QStringList{"dcim", "Private/m4root"}
            << true;
        QTest::newRow("M4ROOT without clips: all of M4ROOT")
            << QStringList{"PRIVATE/M4ROOT/THMBNL"} << QStringList{} << false << QStringList{"PRIVATE/M4ROOT"} << true;
        // With nothing recognised the whole card is imported even with the switch off, so files on
        // an unknown card are not left behind. Only cameraLayout tells this apart from a full card
        // import.
        QTest::newRow("no camera folders: the root") << QStringList{"Documents"} << QStringList{} << false << QStringList{"."} << false;
        QTest::newRow("empty card") << QStringList{} << QStringList{} << false << QStringList{"."} << false;
        QTest::newRow("DCIM as a file is no folder") << QStringList{} << QStringList{"DCIM"} << false << QStringList{"."} << false;
    }

    void importSources()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, fullCard);
        QFETCH(QStringList, sources);
        QFETCH(bool, cameraLayout);
        const FakeCard card(folders, files);
        QStringList expected;
        // "." becomes the bare root with no "/." at the end, because the paths are compared as
        // text.
        for (const QString &source : sources)
            expected << (source == "." ? card.root() : card.root() + "/" + source);
        QCOMPARE(CameraLayout::importSources(card.root(), CameraLayout::mediaFolders(card.root()), fullCard), expected);
        QCOMPARE(CameraLayout::hasCameraLayout(card.root()), cameraLayout);
    }

    // These roots can't be built as temporary folders, so the media folders are given by hand and
    // importSources() is checked as plain path joining.
    void importSourcesOfOddRoots_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("mediaFolders");
        QTest::addColumn<bool>("fullCard");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("trailing slash") << "/media/u/CARD/" << QStringList{"DCIM"} << false << QStringList{"/media/u/CARD/DCIM"};
        QTest::newRow("trailing slash, full card") << "/media/u/CARD/" << QStringList{"DCIM"} << true << QStringList{"/media/u/CARD"};
        // The root already ends in its slash: joining with another would give "//DCIM".
        QTest::newRow("the file system's root") << "/" << QStringList{"DCIM"} << false << QStringList{"/DCIM"};
        // The slash that is dropped from "/media/u/CARD/" has to stay here, since without it the
        // path would be empty.
        QTest::newRow("the file system's root, full card") << "/" << QStringList{"DCIM"} << true << QStringList{"/"};
    }

    void importSourcesOfOddRoots()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, mediaFolders);
        QFETCH(bool, fullCard);
        QFETCH(QStringList, sources);
        QCOMPARE(CameraLayout::importSources(root, mediaFolders, fullCard), sources);
    }

    void findFolderPrefersTheExactSpelling()
    {
        // Both spellings exist, so a search that ignores case could return either one; each
        // request must get the folder spelled exactly like it.
        const FakeCard card({"dcim", "DCIM"});
        // Only a case-sensitive file system can hold both.
        if (QDir(card.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() < 2)
            QSKIP("the temporary folder's file system ignores case");
        QCOMPARE(CameraLayout::findFolder(card.root(), "DCIM"), QString("DCIM"));
        QCOMPARE(CameraLayout::findFolder(card.root(), "dcim"), QString("dcim"));
        // Neither folder contains an x, so a path that matches only in its first part gives an
        // empty string.
        QCOMPARE(CameraLayout::findFolder(card.root(), "Dcim/x"), QString());
    }
};

QTEST_GUILESS_MAIN(TestCameraLayout)
#include "tst_camera_layout.moc"
