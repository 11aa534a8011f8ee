// tovanel-cli verify against folders a real copy left, then tampered with:
// entries that lead out of the folder or name a pipe or a device are refused
// without being opened (an inotify watch sees every open), a damaged history
// is reported, and names a file system allows but text does not come back
// exactly as they were copied.

#include "core/io/digest.h"
#include "core/manifest/ascmhl.h"
#include "support/cli_test_support.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Counts the opens of one file (or pipe, or device node) while it lives.
class OpenWatch
{
public:
    // IN_NONBLOCK lets opens() empty the queue and return instead of waiting for an event that may
    // never come. IN_CLOEXEC keeps the descriptor out of the programs the test starts.
    explicit OpenWatch(const QByteArray &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // IN_DONT_FOLLOW puts the watch on the named entry itself, not on what a link there points
        // to. If no watch can be set, the descriptor is closed and becomes -1, so a failed watch
        // looks the same as a failed inotify_init1.
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, path.constData(), IN_OPEN | IN_DONT_FOLLOW) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Must be checked before opens() is believed: with a descriptor of -1 the read there fails at
    // once and the count is 0, which would look like a file nobody opened.
    bool isValid() const { return m_fd >= 0; }
    // Reads the queue until it is empty, so a second call counts only what came after the first.
    // The kernel merges identical events that are still unread, so two opens in a row can count as
    // 1; the tests therefore compare with 0 and with no other number.
    int opens() const
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            // One read can return several events of different lengths: each is a fixed header
            // followed by `len` bytes of name. The step has to add both, or the next cast would
            // land inside a name.
            for (char *at = buffer; at < buffer + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(at)->len)
                count += (reinterpret_cast<inotify_event *>(at)->mask & IN_OPEN) ? 1 : 0;
        }
        return count;
    }

private:
    // Owned by this object and closed in the destructor; -1 when there is nothing to close.
    int m_fd = -1;
};

QByteArray hexDigest(HashAlgorithm algorithm, const QByteArray &content)
{
    Digest digest(algorithm);
    digest.update(content.constData(), static_cast<std::size_t>(content.size()));
    return digest.finishHex();
}

// Every file below `folder` by relative path as bytes (names that are not
// UTF-8 included), without the manifests.
QSet<QByteArray> copiedNames(const QByteArray &folder)
{
    QSet<QByteArray> names;
    for (const QByteArray &path : TestFiles::filesBelowBytes(folder)) {
        // Both patterns are tested at the start of the relative path, so tovanel.sha256 in the top
        // folder is left out, while a file such as DCIM/tovanel.MOV would still count as a copied
        // name.
        if (!path.startsWith("ascmhl/") && !path.startsWith("tovanel"))
            names.insert(path);
    }
    return names;
}

// Which record gets the extra entry. With checksumFile the test also removes the ascmhl folder, so
// that the checksum file is the one read; none adds no entry and is used where the history itself
// is damaged.
enum class Listing { checksumFile, mhl, none };
// What is done to the destination after the copy and before verify. The first five go with an
// added entry, the last four change the ascmhl folder.
enum class Setup { nothing, linkToOutsideFolder, linkAsTheFile, pipe, device, truncatedChain, emptiedChain, deletedChain, editedGeneration };

} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs these types registered. The macro
// has to stand at global scope, so it comes after the unnamed namespace closes.
Q_DECLARE_METATYPE(Listing)
Q_DECLARE_METATYPE(Setup)

class TestCliVerify : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so no row sees links, pipes
    // or damaged manifests left by another.
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        m_card = m_home->path("card");
        m_dest = m_home->path("dest");
        // These two files are the "2 files match" that attacks() expects, so adding a file to the
        // card means changing that text too.
        writeFile(m_card + "/DCIM/100CANON/IMG_0001.JPG", TestFiles::patternBytes(300'000, 1));
        writeFile(m_card + "/PRIVATE/M4ROOT/CLIP/C0001.MP4", TestFiles::patternBytes(500'000, 2));
        // Lies beside dest, not below it: from dest, ../outside/secret.txt reaches it. It exists
        // and can be read, so a refusal can't be explained by a missing file.
        writeFile(m_home->path("outside/secret.txt"), "not part of the copy");
    }

    // The data function runs before init(), when the row's temporary folder does not exist yet.
    // Paths in it are therefore written as @outside and @dest and filled in by attacks(). Each
    // `line` is searched for as a part of the output, so it may stop before text that varies, and
    // its word before the first colon is also the key looked up in the JSON summary.
    void attacks_data()
    {
        QTest::addColumn<Listing>("listing");    // where the entry is added
        QTest::addColumn<QByteArray>("entry");   // the path it names ("@outside": that folder's absolute path)
        QTest::addColumn<Setup>("setup");        // what is done to the folder
        QTest::addColumn<QByteArray>("watched"); // never opened ("@dest", "@outside")
        QTest::addColumn<QByteArray>("line");    // how verify names it

        const QByteArray secret = "@outside/secret.txt";
        QTest::newRow("../ in the checksum file") << Listing::checksumFile << QByteArray("../outside/secret.txt") << Setup::nothing
                                                  << secret << QByteArray("refused: ../outside/secret.txt (leads out of the folder");
        // Starts inside a real folder: DCIM/.. is dest again and the second .. leaves it. Looking
        // only for a leading ../ would let this one through.
        QTest::newRow("../ in the MHL") << Listing::mhl << QByteArray("DCIM/../../outside/secret.txt") << Setup::nothing << secret
                                        << QByteArray("refused: DCIM/../../outside/secret.txt (leads out of the folder");
        QTest::newRow("absolute path in the checksum file") << Listing::checksumFile << secret << Setup::nothing << secret
                                                            << QByteArray("refused: @outside/secret.txt (an absolute path");
        QTest::newRow("absolute path in the MHL") << Listing::mhl << secret << Setup::nothing << secret
                                                  << QByteArray("refused: @outside/secret.txt (an absolute path");
        // The entry has no .. and is not absolute, so its text alone looks harmless; only looking
        // at shots on disk shows that it leads elsewhere.
        QTest::newRow("link to a folder outside, checksum file")
            << Listing::checksumFile << QByteArray("shots/secret.txt") << Setup::linkToOutsideFolder << secret
            << QByteArray("refused: shots/secret.txt (goes through a symbolic link (shots))");
        QTest::newRow("link to a folder outside, MHL") << Listing::mhl << QByteArray("shots/secret.txt") << Setup::linkToOutsideFolder
                                                       << secret << QByteArray("refused: shots/secret.txt (goes through a symbolic link (shots))");
        QTest::newRow("link as the file") << Listing::mhl << QByteArray("DCIM/clip.MOV") << Setup::linkAsTheFile << secret
                                          << QByteArray("refused: DCIM/clip.MOV (a symbolic link)");
        // Opening a pipe to read normally waits for a writer, and none exists here, so a verify
        // that opened it could hang.
        QTest::newRow("named pipe") << Listing::mhl << QByteArray("DCIM/pipe.MOV") << Setup::pipe << QByteArray("@dest/DCIM/pipe.MOV")
                                    << QByteArray("refused: DCIM/pipe.MOV (not a regular file (a named pipe))");
        QTest::newRow("device") << Listing::checksumFile << QByteArray("DCIM/dev.MOV") << Setup::device
                                << QByteArray("@dest/DCIM/dev.MOV") << QByteArray("refused: DCIM/dev.MOV (not a regular file (a device))");
        QTest::newRow("truncated chain") << Listing::none << QByteArray() << Setup::truncatedChain << QByteArray()
                                         << QByteArray("damaged: ascmhl/ascmhl_chain.xml (");
        QTest::newRow("emptied chain") << Listing::none << QByteArray() << Setup::emptiedChain << QByteArray()
                                       << QByteArray("damaged: ascmhl/ascmhl_chain.xml (the file is empty)");
        QTest::newRow("deleted chain") << Listing::none << QByteArray() << Setup::deletedChain << QByteArray()
                                       << QByteArray("missing: ascmhl/ascmhl_chain.xml");
        // The name is given only up to 0001_dest_ because the rest differs between runs; attacks()
        // finds the file with a wildcard for the same reason.
        QTest::newRow("generation not matching its C4 ID")
            << Listing::none << QByteArray() << Setup::editedGeneration << QByteArray()
            << QByteArray("changed: ascmhl/0001_dest_");
    }

    // Each is reported, makes verify exit 1, is never opened, and --seal
    // records nothing.
    void attacks()
    {
        QFETCH(Listing, listing);
        QFETCH(QByteArray, entry);
        QFETCH(Setup, setup);
        QFETCH(QByteArray, watched);
        QFETCH(QByteArray, line);
        // Takes the text by value because replace() changes it in place. With dest at /t/dest,
        // "@dest/DCIM/pipe.MOV" becomes "/t/dest/DCIM/pipe.MOV"; text without a placeholder comes
        // back as it was.
        const auto resolve = [&](QByteArray text) {
            return text.replace("@outside", QFile::encodeName(m_home->path("outside"))).replace("@dest", QFile::encodeName(m_dest));
        };
        entry = resolve(entry);
        watched = resolve(watched);
        line = resolve(line);

        // The copy has to succeed and write its manifests before anything is tampered with, or a
        // later failure would say nothing about the attack.
        const CliResult copy = runCli(m_home->path(), {"copy", m_card, m_dest, "--verify", "--manifest", "--sort", "mirror"});
        QVERIFY2(copy.exitCode == 0, copy.err.constData());
        const QByteArray dest = QFile::encodeName(m_dest);
        const QByteArray chain = dest + "/ascmhl/ascmhl_chain.xml";
        switch (setup) {
        case Setup::nothing: break;
        // A relative link target is resolved from the folder that holds the link, so ../outside in
        // dest/shots means the folder beside dest.
        case Setup::linkToOutsideFolder: QCOMPARE(::symlink("../outside", (dest + "/shots").constData()), 0); break;
        case Setup::linkAsTheFile:
            QCOMPARE(::symlink(QFile::encodeName(m_home->path("outside/secret.txt")).constData(), (dest + "/DCIM/clip.MOV").constData()), 0);
            break;
        case Setup::pipe: QCOMPARE(::mkfifo((dest + "/DCIM/pipe.MOV").constData(), 0644), 0); break;
        case Setup::device:
            // Without the right to create device nodes this row is skipped rather than failed.
            if (::mknod((dest + "/DCIM/dev.MOV").constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
            break;
        case Setup::truncatedChain: QCOMPARE(::truncate(chain.constData(), QFileInfo(QFile::decodeName(chain)).size() / 2), 0); break;
        case Setup::emptiedChain: QCOMPARE(::truncate(chain.constData(), 0), 0); break;
        case Setup::deletedChain: QCOMPARE(::unlink(chain.constData()), 0); break;
        // An XML comment after the root element leaves the document well formed, so what gives the
        // edit away is that the bytes no longer match the recorded ID. The QFile closes at the end
        // of this block, which gets the text to disk before verify starts.
        case Setup::editedGeneration: {
            const QStringList generations = QDir(m_dest + "/ascmhl").entryList({"0001_*.mhl"});
            QCOMPARE(generations.size(), 1);
            QFile manifest(m_dest + "/ascmhl/" + generations.first());
            QVERIFY(manifest.open(QIODevice::Append));
            manifest.write("<!-- edited -->\n");
            break;
        }
        }

        // Read before the watch is set, so that this open is not counted. The added entries carry
        // the file's true digest: a verify that did follow the path would find a match, so only a
        // refusal of the path itself passes.
        const QByteArray secret = readFile(m_home->path("outside/secret.txt"));
        if (listing == Listing::checksumFile) {
            // Only the checksum file is left to check against.
            QVERIFY(QDir(m_dest + "/ascmhl").removeRecursively());
            QFile sums(m_dest + "/tovanel.sha256");
            QVERIFY(sums.open(QIODevice::Append));
            // Appended, not written anew, so the lines of the two copied files stay and can still
            // be checked.
            sums.write(hexDigest(HashAlgorithm::sha256, secret) + "  " + entry + "\n");
        } else if (listing == Listing::mhl) {
            // Adds a further generation next to the one the copy wrote. Size and digest are those
            // of the outside file, even for the pipe, since the entry should be turned down before
            // either is compared.
            AscMhl::writeGeneration(FsPath(dest),
                                    {{.relativePath = entry, .size = secret.size(),
                                      .digests = {{HashAlgorithm::xxh128, hexDigest(HashAlgorithm::xxh128, secret)}},
                                      .hashDate = QDateTime::currentDateTimeUtc()}},
                                    {.creationDate = QDateTime::currentDateTimeUtc(), .hostName = "h", .toolVersion = "1"});
        }

        // Taken after all tampering and over the whole temporary folder, so a new file is noticed
        // in the card, in outside or in dest. It holds names only: it shows files that appear or
        // vanish, not changed content.
        const QList<QByteArray> before = TestFiles::filesBelowBytes(QFile::encodeName(m_home->path()));
        // Empty for the rows that damage the history, which have no file to guard. emplace()
        // builds the watch in place; a copied OpenWatch would close the same descriptor twice.
        std::optional<OpenWatch> watch;
        if (!watched.isEmpty()) {
            watch.emplace(watched);
            QVERIFY(watch->isValid());
        }
        const CliResult verify = runCli(m_home->path(), {"verify", m_dest, "--seal"});
        QVERIFY2(verify.exitCode == 1, (verify.out + verify.err).constData());
        QVERIFY2(verify.out.contains(line), verify.out.constData());
        QVERIFY2(!verify.out.contains("recorded as"), verify.out.constData());
        QCOMPARE(TestFiles::filesBelowBytes(QFile::encodeName(m_home->path())), before); // --seal wrote nothing
        if (watch)
            QCOMPARE(watch->opens(), 0);

        // The copies themselves are still checked, against what is left.
        QVERIFY2(verify.out.contains("2 files match"), verify.out.constData());
        // A second run, started after the opens were counted, so the watch check covers only the
        // text run.
        const CliResult json = runCli(m_home->path(), {"verify", m_dest, "--json"});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject summary = lastJsonLine(json.out);
        // "refused: shots/secret.txt (..." is cut at the first colon to "refused", whose count
        // must be 1. A missing key gives 0 and fails as well.
        QCOMPARE(summary.value(QString::fromLatin1(line.left(line.indexOf(':')))).toInt(), 1);
    }

    // Right after a verified copy, every name comes back from the manifests
    // exactly: nothing "missing", nothing "new", whether the MHL or the
    // checksum file is read. Ordinary names stay as they are in the MHL.
    void oddNamesComeBackExactly()
    {
        // Chosen in groups that a careless encoding would mix up: the two caf names differ in one
        // byte that is not valid UTF-8, and caf%E9 is the spelling an escaped \xe9 could take.
        // "\xc3\xbc" is a separate literal because a hex escape takes in every hex digit after it
        // and would swallow the "be" of "ber".
        const QList<QByteArray> names{
            "ctl\x01name.MOV", "esc\x1b[31mred.MOV", "tab\tname.MOV", "cr\rname.MOV", "new\nline.MOV",
            "caf\xe9.MOV", "caf\xe8.MOV", "caf%E9.MOV", "50% off.MOV", "%41.MOV", "take\\1.WAV",
            "DCIM/\xff\xfe/clip.MOV", "\xc3\xbc" "ber.MOV", "nel\xc2\x85.MOV"};
        // A card of its own, so that the two files from init() don't add to the counts. The
        // folders are made from bytes, as one of them has no UTF-8 name.
        const QByteArray card = QFile::encodeName(m_home->path("odd"));
        QCOMPARE(::mkdir(card.constData(), 0755), 0);
        QCOMPARE(::mkdir((card + "/DCIM").constData(), 0755), 0);
        QCOMPARE(::mkdir((card + "/DCIM/\xff\xfe").constData(), 0755), 0); // a folder that is not UTF-8 either
        // Size and pattern depend on the index, so the files all differ and two swapped names
        // would show up as changed content.
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY(TestFiles::writeFileBytes(card + "/" + names[i], TestFiles::patternBytes(1000 + i, int(i))));
        const CliResult copy = runCli(m_home->path(), {"copy", m_home->path("odd"), m_dest, "--verify", "--manifest", "--sort", "mirror"});
        QVERIFY2(copy.exitCode == 0, (copy.out + copy.err).constData());
        const QByteArray dest = QFile::encodeName(m_dest);
        QCOMPARE(copiedNames(dest), QSet<QByteArray>(names.cbegin(), names.cend()));

        const QStringList manifests = QDir(m_dest + "/ascmhl").entryList({"*.mhl"});
        QCOMPARE(manifests.size(), 1);
        const QByteArray mhl = readFile(m_dest + "/ascmhl/" + manifests.first());
        // Percent signs and backslashes must stay literal: "%41.MOV" may become neither "A.MOV"
        // nor "%2541.MOV" in the file, although names with unusual bytes need some form of
        // escaping.
        for (const QByteArray ordinary : {"50% off.MOV", "%41.MOV", "take\\1.WAV", "caf%E9.MOV", "\xc3\xbc" "ber.MOV"})
            QVERIFY2(mhl.contains(">" + ordinary + "</path>"), ordinary.constData());
        // The schema check is an extra: where xmllint is not installed it is passed over and the
        // rest of the test still runs.
        if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
            QProcess xmllint;
            xmllint.setProcessChannelMode(QProcess::MergedChannels);
            xmllint.start("xmllint", {"--noout", "--schema", QStringLiteral(TOVANEL_ASCMHL_SCHEMAS) + "/ASCMHL.xsd",
                                      m_dest + "/ascmhl/" + manifests.first()});
            QVERIFY(xmllint.waitForFinished(30'000));
            QVERIFY2(xmllint.exitCode() == 0, xmllint.readAll().constData());
        }

        const CliResult verify = runCli(m_home->path(), {"verify", m_dest});
        QVERIFY2(verify.exitCode == 0, (verify.out + verify.err).constData());
        QVERIFY2(verify.out.startsWith(QByteArray::number(names.size()) + " files match ASC MHL"), verify.out.constData());

        // --json names each file by its bytes.
        const CliResult json = runCli(m_home->path(), {"verify", m_dest, "--json"});
        QCOMPARE(json.exitCode, 0);
        QSet<QByteArray> listed;
        for (const QJsonObject &line : jsonLines(json.out)) {
            // Lines without a path, such as the summary, are passed over. pathBytes wins when
            // present, because JSON text can't hold a name that is not UTF-8; otherwise the path's
            // UTF-8 is the name.
            if (line.contains("path"))
                listed.insert(line.contains("pathBytes") ? QByteArray::fromBase64(line.value("pathBytes").toString().toLatin1())
                                                         : line.value("path").toString().toUtf8());
        }
        QCOMPARE(listed, QSet<QByteArray>(names.cbegin(), names.cend()));

        // Without the MHL, the checksum file finds them all too.
        QVERIFY(QDir(m_dest + "/ascmhl").removeRecursively());
        const CliResult plain = runCli(m_home->path(), {"verify", m_dest});
        QVERIFY2(plain.exitCode == 0, (plain.out + plain.err).constData());
        QVERIFY2(plain.out.startsWith(QByteArray::number(names.size()) + " files match tovanel.sha256"), plain.out.constData());
    }

    // A name with a control character is shown escaped, never as it is: it
    // would act on the terminal or break the line.
    void namesAreShownEscaped()
    {
        const QByteArray card = QFile::encodeName(m_home->path("odd"));
        // ESC [2J clears the screen on common terminals, so printing this name raw could wipe what
        // verify reported before it.
        QVERIFY(TestFiles::writeFileBytes(card + "/esc\x1b[2Jred.MOV", "x"));
        const CliResult copy = runCli(m_home->path(), {"copy", m_home->path("odd"), m_dest, "--manifest"});
        QVERIFY2(copy.exitCode == 0, (copy.out + copy.err).constData());
        const QByteArray dest = QFile::encodeName(m_dest);
        QVERIFY(TestFiles::writeFileBytes(dest + "/esc\x1b[2Jred.MOV", "changed"));
        QVERIFY(TestFiles::writeFileBytes(dest + "/new\nname.MOV", "y"));
        const CliResult verify = runCli(m_home->path(), {"verify", m_dest});
        QCOMPARE(verify.exitCode, 1);
        const QList<QByteArray> lines = verify.out.split('\n');
        // The split gives an empty last element after the final newline, hence 4 for three printed
        // lines. A raw newline in "new\nname.MOV" would make it 5.
        QVERIFY2(lines.size() == 4, verify.out.constData()); // two names, the summary, the last newline
        QCOMPARE(lines[0], QByteArray("changed: esc%1B[2Jred.MOV"));
        QCOMPARE(lines[1], QByteArray("new: new%0Aname.MOV"));
    }

private:
    // Replaced by init() for each run; m_card and m_dest are paths inside it and must be set again
    // with it.
    std::unique_ptr<TestSupport::TempDataFolder> m_home;
    QString m_card;
    QString m_dest;
};

QTEST_GUILESS_MAIN(TestCliVerify)
#include "tst_cli_verify.moc"
