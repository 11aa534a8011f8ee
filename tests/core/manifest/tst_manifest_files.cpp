#include "core/io/file_ops.h"
#include "core/manifest/ascmhl.h"
#include "core/manifest/c4_id.h"
#include "core/manifest/checksum_file.h"
#include "core/manifest/manifest_check.h"
#include "core/manifest/manifest_files.h"
#include "core/manifest/path_escape.h"
#include "support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString schemas = QStringLiteral(TOVANEL_ASCMHL_SCHEMAS);

QString run(const QString &program, const QStringList &arguments, const QString &folder, int *exitCode)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30'000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// xmllint's verdict on `file` against one of the ASC MHL schemas.
void validates(const QString &file, const char *schema)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        QSKIP("xmllint (libxml2-utils) is not installed");
    int code = -1;
    const QString output = run("xmllint", {"--noout", "--schema", schemas + "/" + schema, file}, {}, &code);
    QVERIFY2(code == 0, qPrintable(output));
}

QByteArray xxh128(const QByteArray &data)
{
    Digest digest(HashAlgorithm::xxh128);
    digest.update(data.constData(), static_cast<std::size_t>(data.size()));
    return digest.finishHex();
}

// A folder as a copy left it: files, and names text cannot hold.
struct CopiedFolder
{
    QTemporaryDir dir;
    QMap<QByteArray, QByteArray> files{{"A001/C0001.MP4", TestFiles::patternBytes(70000, 1)},
                                       {"A001/C0002.MP4", TestFiles::patternBytes(1000, 2)},
                                       {"take\\1.wav", "backslash"},
                                       {"shot%1 .xml", "percent and a space"},
                                       {"caf\xe9.txt", "not UTF-8"}};
    FsPath root() const { return FsPath::fromText(dir.path()); }
    CopiedFolder()
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            TestFiles::writeFileBytes(root().bytes() + "/" + it.key(), it.value());
    }
    QList<AscMhl::HashEntry> entries() const
    {
        QList<AscMhl::HashEntry> result;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            result.append({.relativePath = it.key(),
                           .size = it.value().size(),
                           .modifiedNs = 1'700'000'000'000'000'000,
                           .digests = {{HashAlgorithm::xxh128, xxh128(it.value())}},
                           .hashDate = QDateTime::currentDateTimeUtc()});
        }
        return result;
    }
};

} // namespace

// The files a job leaves beside its copies: ASC MHL generations and their
// chain, plain checksum files, and checking a folder against them.
class TestManifestFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each file's checksums over the history: older formats count back to
    // the record of its present content, not beyond it.
    void latestWithEveryChecksumStopsAtTheContentsFirstRecord()
    {
        const auto entry = [](const QByteArray &path, const QString &action, DigestList digests) {
            AscMhl::HashEntry made;
            made.relativePath = path;
            made.action = action;
            made.digests = std::move(digests);
            return made;
        };
        const QList<QList<AscMhl::HashEntry>> generations{
            {entry("a.mov", "original", {{HashAlgorithm::md5, "old-md5"}}), entry("b.mov", "original", {{HashAlgorithm::md5, "b-md5"}})},
            // a.mov recorded afresh (new content); b.mov checked again.
            {entry("a.mov", "original", {{HashAlgorithm::xxh64, "new-xxh64"}}), entry("b.mov", "verified", {{HashAlgorithm::xxh64, "b-xxh64"}})},
        };
        const QList<AscMhl::HashEntry> latest = AscMhl::latestWithEveryChecksum(generations);
        QCOMPARE(latest.size(), 2);
        QCOMPARE(latest[0].relativePath, QByteArray("a.mov"));
        QCOMPARE(latest[0].digests.size(), 1u);
        QCOMPARE(digestIn(latest[0].digests, HashAlgorithm::xxh64), QByteArray("new-xxh64"));
        QCOMPARE(digestIn(latest[1].digests, HashAlgorithm::xxh64), QByteArray("b-xxh64"));
        QCOMPARE(digestIn(latest[1].digests, HashAlgorithm::md5), QByteArray("b-md5"));
    }

    void c4Ids()
    {
        // The published C4 ID of this text.
        QCOMPARE(C4Id::of("hello, world!"),
                 QByteArray("c43AQnB9bDGEwZSsxT1HwhHrCYXDoTrr4hmAJypFwxhTVngqUhVJwQtmJpcmb4Mq9Y6249ZzqNtWRZ8CE2gGSPRc6F"));
        QCOMPARE(C4Id::of({}).size(), 90);
        QVERIFY(C4Id::of({}).startsWith("c4"));
        QTemporaryDir dir;
        QFile file(dir.filePath("f"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello, world!");
        file.close();
        QCOMPARE(C4Id::ofFile(FsPath::fromText(dir.filePath("f"))), C4Id::of("hello, world!"));
    }

    void writtenWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("leftover"); // a hidden name left by a run killed while writing
        QTest::newRow("a new file") << false << false;
        QTest::newRow("replacing") << true << false;
        QTest::newRow("replacing over a leftover") << true << true;
    }

    // A manifest is written or replaced whole, and nothing else stays beside it.
    void writtenWholeOrNotAtAll()
    {
        QFETCH(bool, existing);
        QFETCH(bool, leftover);
        QTemporaryDir dir;
        if (existing)
            QVERIFY(TestFiles::writeFile(dir.filePath("tovanel.sha256"), "old"));
        if (leftover)
            QVERIFY(TestFiles::writeFile(dir.filePath(".tovanel.sha256.tovanel-partial"), "half"));
        ManifestFiles::writeDurably(FsPath::fromText(dir.filePath("tovanel.sha256")), "new content\n");
        QCOMPARE(TestFiles::readFile(dir.filePath("tovanel.sha256")), QByteArray("new content\n"));
        QCOMPARE(TestFiles::filesBelow(dir.path()), QStringList{"tovanel.sha256"});
    }

    void checksumFileLines_data()
    {
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("line"); // empty: not listed
        QTest::newRow("plain") << "sha256" << QByteArray("a/b.mov") << QByteArray("ff  a/b.mov\n");
        QTest::newRow("backslash, coreutils") << "sha256" << QByteArray("take\\1.wav") << QByteArray("\\ff  take\\\\1.wav\n");
        QTest::newRow("newline, coreutils") << "md5" << QByteArray("a\nb") << QByteArray("\\ff  a\\nb\n");
        QTest::newRow("backslash, xxhsum") << "xxh128" << QByteArray("take\\1.wav") << QByteArray("ff  take\\1.wav\n");
        QTest::newRow("newline, xxhsum") << "xxh64" << QByteArray("a\nb") << QByteArray();
        QTest::newRow("not UTF-8") << "sha256" << QByteArray("caf\xe9") << QByteArray("ff  caf\xe9\n");
    }

    void checksumFileLines()
    {
        QFETCH(QString, algorithm);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, line);
        const HashAlgorithm hash = *hashAlgorithmFromName(algorithm);
        const QByteArray text = ChecksumFile::encode({{path, "ff"}}, hash);
        QCOMPARE(text, line);
        if (!line.isEmpty()) {
            const auto back = ChecksumFile::decode(text, hash);
            QCOMPARE(back.size(), 1);
            QCOMPARE(back.first().relativePath, path);
        }
    }

    void systemToolsCheckTheChecksumFiles_data()
    {
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QString>("tool");
        QTest::newRow("sha256") << "sha256" << "sha256sum";
        QTest::newRow("md5") << "md5" << "md5sum";
        QTest::newRow("xxh128") << "xxh128" << "xxh128sum";
        QTest::newRow("xxh64") << "xxh64" << "xxh64sum";
    }

    void systemToolsCheckTheChecksumFiles()
    {
        QFETCH(QString, algorithm);
        QFETCH(QString, tool);
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + " is not installed (the xxhash package has the xxHash ones)"));
        const CopiedFolder folder;
        const HashAlgorithm hash = *hashAlgorithmFromName(algorithm);
        QList<ChecksumFile::Entry> entries;
        for (auto it = folder.files.cbegin(); it != folder.files.cend(); ++it) {
            Digest digest(hash);
            digest.update(it.value().constData(), static_cast<std::size_t>(it.value().size()));
            entries.append({it.key(), digest.finishHex()});
        }
        // Written in two goes: the second adds to the first.
        ChecksumFile::merge(folder.root(), hash, entries.mid(0, 2));
        ChecksumFile::merge(folder.root(), hash, entries.mid(2));
        QCOMPARE(ChecksumFile::read(folder.root(), hash).size(), entries.size());
        int code = -1;
        const QString fileName = QString::fromLatin1(ChecksumFile::fileName(hash));
        QString output = run(tool, {"-c", fileName}, folder.dir.path(), &code);
        QVERIFY2(code == 0, qPrintable(output));

        QFile changed(folder.dir.filePath("A001/C0002.MP4"));
        QVERIFY(changed.open(QIODevice::ReadWrite));
        changed.seek(10);
        changed.write("X");
        changed.close();
        output = run(tool, {"-c", fileName}, folder.dir.path(), &code);
        QVERIFY(code != 0);
        QVERIFY2(output.contains("C0002.MP4"), qPrintable(output));
    }

    void generationsAndTheirChain()
    {
        const CopiedFolder folder;
        const QDateTime first(QDate(2026, 12, 15), QTime(23, 15, 2), Qt::UTC);
        const AscMhl::Generation one = AscMhl::writeGeneration(folder.root(), folder.entries(),
                                                               {.creationDate = first, .hostName = "studio", .toolVersion = "1.0"});
        QCOMPARE(one.number, 1);
        QCOMPARE(one.fileName, QByteArray("0001_") + folder.root().name() + "_2026-12-15_231502Z.mhl");
        const QString mhlFolder = folder.dir.filePath("ascmhl");
        validates(mhlFolder + "/" + QString::fromUtf8(one.fileName), "ASCMHL.xsd");
        validates(mhlFolder + "/ascmhl_chain.xml", "ASCMHLDirectory.xsd");

        QList<AscMhl::HashEntry> again = folder.entries();
        for (AscMhl::HashEntry &entry : again)
            entry.action = "verified";
        const AscMhl::Generation two = AscMhl::writeGeneration(folder.root(), again,
                                                               {.creationDate = first.addDays(1), .hostName = "lab", .toolVersion = "1.0"});
        QCOMPARE(two.number, 2);
        validates(mhlFolder + "/" + QString::fromUtf8(two.fileName), "ASCMHL.xsd");
        validates(mhlFolder + "/ascmhl_chain.xml", "ASCMHLDirectory.xsd");

        const QList<AscMhl::Generation> chain = AscMhl::readChain(folder.root());
        QCOMPARE(chain.size(), 2);
        for (const AscMhl::Generation &generation : chain)
            QCOMPARE(generation.c4, C4Id::ofFile(folder.root() / "ascmhl" / generation.fileName));
        const auto read = AscMhl::readManifest(folder.root() / "ascmhl" / two.fileName);
        QVERIFY(read);
        QCOMPARE(read->size(), folder.files.size());
        QCOMPARE(read->first().action, QStringLiteral("verified"));
        QCOMPARE(AscMhl::latestEntries(folder.root()).size(), folder.files.size());
    }

    void pathsInTheMhl_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("written"); // the text of its <path>
        QTest::addColumn<bool>("escaped");    // marked as escaped in its <metadata>
        QTest::newRow("plain") << QByteArray("A001/C0001.MP4") << "A001/C0001.MP4" << false;
        QTest::newRow("percent and a space") << QByteArray("shot%1 .xml") << "shot%1 .xml" << false;
        QTest::newRow("looks escaped") << QByteArray("caf%E9.txt") << "caf%E9.txt" << false;
        QTest::newRow("backslash") << QByteArray("take\\1.wav") << "take\\1.wav" << false;
        QTest::newRow("UTF-8") << QByteArray("\xc3\xbc" "ber.mov") << QString::fromUtf8("\xc3\xbc" "ber.mov") << false;
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9.txt") << "caf%E9.txt" << true;
        QTest::newRow("not UTF-8, with a percent") << QByteArray("50%\xff") << "50%25%FF" << true;
        QTest::newRow("control character") << QByteArray("a\x01" "b") << "a%01b" << true;
        QTest::newRow("escape sequence") << QByteArray("a\x1b[2J") << "a%1B[2J" << true;
        QTest::newRow("newline") << QByteArray("a\nb") << "a%0Ab" << true;
        QTest::newRow("carriage return") << QByteArray("a\rb") << "a%0Db" << true;
        QTest::newRow("tab") << QByteArray("a\tb") << "a%09b" << true;
        QTest::newRow("delete") << QByteArray("a\x7f") << "a%7F" << true;
        QTest::newRow("C1 control") << QByteArray("a\xc2\x85") << "a%C2%85" << true;
        QTest::newRow("U+FFFF") << QByteArray("a\xef\xbf\xbf") << "a%EF%BF%BF" << true;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "%C0%AF" << true;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "%ED%A0%80" << true;
        QTest::newRow("cut short") << QByteArray("\xe2\x82") << "%E2%82" << true;
    }

    // A path is written as it is when XML can hold it, escaped and marked
    // otherwise, and read back as the same bytes either way.
    void pathsInTheMhl()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, written);
        QFETCH(bool, escaped);
        QTemporaryDir dir;
        const FsPath root = FsPath::fromText(dir.path());
        const AscMhl::Generation generation = AscMhl::writeGeneration(
            root, {{.relativePath = name, .size = 1, .digests = {{HashAlgorithm::xxh128, xxh128("x")}}, .hashDate = QDateTime::currentDateTimeUtc()}},
            {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        const QByteArray xml = TestFiles::readFileBytes((root / "ascmhl" / generation.fileName).bytes());
        QVERIFY2(xml.contains(">" + written.toUtf8() + "</path>"), xml.constData());
        QCOMPARE(xml.contains("pathencoding"), escaped);
        validates(QFile::decodeName((root / "ascmhl" / generation.fileName).bytes()), "ASCMHL.xsd");
        const auto entries = AscMhl::readManifest(root / "ascmhl" / generation.fileName);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->first().relativePath, name);
        QCOMPARE(PathEscape::shown(name), written);
    }

    void aDamagedHistoryIsNotStartedAgain_data()
    {
        QTest::addColumn<QByteArray>("chain"); // what is left of it; "-": deleted
        QTest::newRow("emptied") << QByteArray();
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?>\n<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\">\n<hashl");
        QTest::newRow("deleted") << QByteArray("-");
    }

    // A new generation would list itself alone in a new chain, and the
    // history before it would pass every check: nothing is written.
    void aDamagedHistoryIsNotStartedAgain()
    {
        QFETCH(QByteArray, chain);
        const CopiedFolder folder;
        const AscMhl::Creator creator{.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"};
        AscMhl::writeGeneration(folder.root(), folder.entries(), creator);
        const QString chainFile = folder.dir.filePath("ascmhl/ascmhl_chain.xml");
        if (chain == "-")
            QVERIFY(QFile::remove(chainFile));
        else
            QVERIFY(TestFiles::writeFile(chainFile, chain));
        const QStringList before = TestFiles::filesBelow(folder.dir.filePath("ascmhl"));
        try {
            AscMhl::writeGeneration(folder.root(), folder.entries(), creator);
            QFAIL("a generation was added to a damaged history");
        } catch (const FileOps::FileError &error) {
            QVERIFY2(error.text().contains("ascmhl/ascmhl_chain.xml"), qPrintable(error.text()));
        }
        QCOMPARE(TestFiles::filesBelow(folder.dir.filePath("ascmhl")), before);
        if (chain != "-")
            QCOMPARE(TestFiles::readFile(chainFile), chain);
    }

    // A writer stopped between a generation and the chain that lists it (a
    // crash, a kill, a pulled drive) leaves a generation no chain lists: the
    // next write takes its number, and the history holds together.
    void aWriteStoppedBeforeItsChainIsTakenUpAgain_data()
    {
        QTest::addColumn<int>("listedBefore"); // generations the chain listed when the writer stopped
        QTest::addColumn<bool>("chainWritten"); // it stopped after the chain, before dropping its note
        QTest::newRow("the first generation") << 0 << false;
        QTest::newRow("a later generation") << 1 << false;
        QTest::newRow("after its chain") << 1 << true;
    }

    void aWriteStoppedBeforeItsChainIsTakenUpAgain()
    {
        QFETCH(int, listedBefore);
        QFETCH(bool, chainWritten);
        const CopiedFolder folder;
        const QString mhlFolder = folder.dir.filePath("ascmhl");
        const AscMhl::Creator creator{.creationDate = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC),
                                      .hostName = "h",
                                      .toolVersion = "1"};
        for (int i = 0; i < listedBefore; ++i)
            AscMhl::writeGeneration(folder.root(), folder.entries(), creator);
        // What the stopped writer left: its note, and the generation it named.
        const QString stopped = QStringLiteral("%1_stopped_2026-12-15_100000Z.mhl").arg(listedBefore + 1, 4, 10, QLatin1Char('0'));
        if (chainWritten) {
            const AscMhl::Generation written = AscMhl::writeGeneration(folder.root(), folder.entries(), creator);
            QVERIFY(TestFiles::writeFile(mhlFolder + "/.tovanel-writing", written.fileName));
        } else {
            QVERIFY(TestFiles::writeFile(mhlFolder + "/" + stopped, "<?xml version=\"1.0\"?><hashlist"));
            QVERIFY(TestFiles::writeFile(mhlFolder + "/.tovanel-writing", stopped.toUtf8()));
        }
        const int listed = chainWritten ? listedBefore + 1 : listedBefore;

        const AscMhl::Creator later{.creationDate = creator.creationDate.addSecs(3600), .hostName = "h", .toolVersion = "1"};
        const AscMhl::Generation next = AscMhl::writeGeneration(folder.root(), folder.entries(), later);
        QCOMPARE(next.number, listed + 1);
        QVERIFY(!QFileInfo::exists(mhlFolder + "/" + stopped));
        QVERIFY(!QFileInfo::exists(mhlFolder + "/.tovanel-writing"));
        const QList<AscMhl::Generation> chain = AscMhl::readChain(folder.root());
        QCOMPARE(chain.size(), listed + 1);
        QCOMPARE(QDir(mhlFolder).entryList({"*.mhl"}).size(), listed + 1);
        validates(mhlFolder + "/ascmhl_chain.xml", "ASCMHLDirectory.xsd");
        for (const AscMhl::Generation &generation : chain)
            QCOMPARE(generation.c4, C4Id::ofFile(folder.root() / "ascmhl" / generation.fileName));
    }

    void ignoredNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("mac litter") << QByteArray(".DS_Store") << true;
        QTest::newRow("resource fork") << QByteArray("._C0001.MP4") << true;
        QTest::newRow("manifest folder") << QByteArray("ascmhl") << true;
        QTest::newRow("checksum file") << QByteArray("tovanel.sha256") << true;
        QTest::newRow("report") << QByteArray("tovanel-report-17.html") << true;
        QTest::newRow("copy on its way") << QByteArray(".C0001.MP4.tovanel-partial") << true;
        QTest::newRow("a clip") << QByteArray("C0001.MP4") << false;
        QTest::newRow("a hidden file of the card") << QByteArray(".hidden") << false;
    }

    void ignoredNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, ignored);
        QCOMPARE(AscMhl::isIgnored(name), ignored);
    }

    void checkingAFolder()
    {
        const CopiedFolder folder;
        AscMhl::writeGeneration(folder.root(), folder.entries(),
                                {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        ManifestCheck::Result result = ManifestCheck::check(folder.root());
        QVERIFY2(result.allMatch(), qPrintable(result.error));
        QCOMPARE(result.count(ManifestCheck::Status::matches), folder.files.size());

        // One byte changed, one file gone, one file added: each named.
        QFile changed(folder.dir.filePath("A001/C0001.MP4"));
        QVERIFY(changed.open(QIODevice::ReadWrite));
        changed.seek(35000);
        changed.write("X");
        changed.close();
        QVERIFY(QFile::remove(folder.dir.filePath("A001/C0002.MP4")));
        QFile added(folder.dir.filePath("A001/extra.txt"));
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.write("x");
        added.close();
        result = ManifestCheck::check(folder.root());
        QVERIFY(!result.allMatch());
        QMap<QByteArray, ManifestCheck::Status> status;
        for (const auto &file : result.files)
            status.insert(file.relativePath, file.status);
        QCOMPARE(status.value("A001/C0001.MP4"), ManifestCheck::Status::changed);
        QCOMPARE(status.value("A001/C0002.MP4"), ManifestCheck::Status::missing);
        QCOMPARE(status.value("A001/extra.txt"), ManifestCheck::Status::added);
        QCOMPARE(status.value("caf\xe9.txt"), ManifestCheck::Status::matches); // found by its bytes
        QCOMPARE(result.count(ManifestCheck::Status::matches), folder.files.size() - 2);
    }

    // Earlier versions wrote a name that is not UTF-8 with replacement marks:
    // such an entry still finds its file, when only one file has that text.
    void olderManifestsFindNamesByText()
    {
        const CopiedFolder folder;
        QList<AscMhl::HashEntry> entries = folder.entries();
        for (AscMhl::HashEntry &entry : entries)
            entry.relativePath = QString::fromUtf8(entry.relativePath).toUtf8();
        AscMhl::writeGeneration(folder.root(), entries,
                                {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        ManifestCheck::Result result = ManifestCheck::check(folder.root());
        QVERIFY(result.allMatch());
        QCOMPARE(result.count(ManifestCheck::Status::matches), folder.files.size());

        // Two names with the same text: neither can be told by it.
        TestFiles::writeFileBytes(folder.root().bytes() + "/caf\xe8.txt", "another");
        result = ManifestCheck::check(folder.root());
        QCOMPARE(result.count(ManifestCheck::Status::missing), 1);
        QCOMPARE(result.count(ManifestCheck::Status::added), 2);
    }

    void aTamperedManifestIsNoticed()
    {
        const CopiedFolder folder;
        const auto generation = AscMhl::writeGeneration(folder.root(), folder.entries(),
                                                        {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        QFile manifest(QFile::decodeName((folder.root() / "ascmhl" / generation.fileName).bytes()));
        QVERIFY(manifest.open(QIODevice::Append));
        manifest.write("<!-- edited -->");
        manifest.close();
        const ManifestCheck::Result result = ManifestCheck::check(folder.root());
        QVERIFY(!result.allMatch());
        QCOMPARE(result.files.first().relativePath, "ascmhl/" + generation.fileName);
        QCOMPARE(result.files.first().status, ManifestCheck::Status::changed);
    }

    void sealRecordsTheCheck()
    {
        const CopiedFolder folder;
        AscMhl::writeGeneration(folder.root(), folder.entries(),
                                {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        QFile added(folder.dir.filePath("notes.txt"));
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.write("later");
        added.close();
        const ManifestCheck::Result result = ManifestCheck::check(folder.root());
        QCOMPARE(result.count(ManifestCheck::Status::added), 1);
        const AscMhl::Generation sealed = ManifestCheck::seal(folder.root(), result);
        QCOMPARE(sealed.number, 2);
        validates(folder.dir.filePath("ascmhl/" + QString::fromUtf8(sealed.fileName)), "ASCMHL.xsd");
        const auto entries = AscMhl::readManifest(folder.root() / "ascmhl" / sealed.fileName);
        QVERIFY(entries);
        QCOMPARE(entries->size(), folder.files.size() + 1);
        for (const AscMhl::HashEntry &entry : *entries)
            QCOMPARE(entry.action, entry.relativePath == "notes.txt" ? QStringLiteral("original") : QStringLiteral("verified"));
        QVERIFY(ManifestCheck::check(folder.root()).allMatch()); // the new file is recorded now
    }
};

QTEST_GUILESS_MAIN(TestManifestFiles)
#include "tst_manifest_files.moc"
