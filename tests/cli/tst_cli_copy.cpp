// tovanel-cli copy end to end: the binary runs a real job on folders the test
// makes, under a temporary HOME. Checks exit codes, what goes to which stream,
// the --json lines, that the options reach the job, and that no state file is
// written.

#include "support/cli_test_support.h"
#include "support/temp_data_folder.h"
#include "support/test_clips.h"
#include "support/test_mounts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Each test runs the command line program as a separate process against a small card made afresh
// under a temporary home, then compares the exit code, the two output streams and the destination
// tree with fixed expectations. A function ending in _data supplies the rows for the test of the
// same name, and a row named json or plain picks which output form is checked. Several tests run
// the program twice and alter the card in between, so the second run meets files that the first
// one left. The three members hold the home and the two folder paths, and they are valid only
// after init().
class TestCliCopy : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row may
    // change the card or fill the destination without affecting the next one. If a check fails
    // here, the test body is not run.
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
        m_source = m_home->path(QStringLiteral("card"));
        m_destination = m_home->path(QStringLiteral("backup"));
        // The four files differ on purpose: two spellings of the mp4 extension, one name without
        // an extension, and one empty file. Their sizes are 70000, 3145733, 5 and 0 bytes, 3215738
        // in all, and the tests below rely on both the count and the total.
        writeFile(m_source + QStringLiteral("/DCIM/100/a.jpg"), QByteArray(70000, 'a'));
        writeFile(m_source + QStringLiteral("/DCIM/100/b.MP4"), QByteArray(3 * 1024 * 1024 + 5, 'b'));
        writeFile(m_source + QStringLiteral("/proxy/c.mp4"), "proxy");
        writeFile(m_source + QStringLiteral("/notes"), "");
    }

    void optionsReachTheJob_data()
    {
        // Column types must match the QFETCH types in the test exactly, or the fetch fails at run
        // time.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        // Without --sort the card's folders are dropped, so DCIM/100/a.jpg lands as a.jpg directly
        // in the destination.
        QTest::newRow("defaults: all files side by side")
            << QStringList{} << QStringList{"a.jpg", "b.MP4", "c.mp4", "notes"};
        QTest::newRow("mirror") << QStringList{"--sort", "mirror"}
                                << QStringList{"DCIM/100/a.jpg", "DCIM/100/b.MP4", "notes", "proxy/c.mp4"};
        // The folder name is the extension in capitals, so b.MP4 and c.mp4 meet in MP4, and a file
        // without an extension goes to NO_EXTENSION.
        QTest::newRow("by file type, any case of the mode name")
            << QStringList{"--sort", "BYFOLDER"}
            << QStringList{"JPG/a.jpg", "MP4/b.MP4", "MP4/c.mp4", "NO_EXTENSION/notes"};
        // Repeated options add up. A leading dot, another letter case and the empty entry after
        // the trailing comma make no difference: MP4 also matches c.mp4, and only notes is left
        // out.
        QTest::newRow("include, repeated and comma-separated")
            << QStringList{"--include", "MP4", "--include", ".jpg,"} << QStringList{"a.jpg", "b.MP4", "c.mp4"};
        // Proxy matches the folder proxy whatever its case, which removes c.mp4. No folder is
        // called cache, and naming one that is absent is not an error.
        QTest::newRow("exclude") << QStringList{"--exclude", "Proxy,cache", "--sort", "mirror"}
                                 << QStringList{"DCIM/100/a.jpg", "DCIM/100/b.MP4", "notes"};
    }

    void optionsReachTheJob()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        // The options follow the two folders, so the rows also show that options are accepted
        // after positional arguments.
        const CliResult result = runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options);
        QCOMPARE(result.exitCode, 0);
        // The whole tree is compared, in order, so a file too many fails the test just as a
        // missing one does. New rows must list their paths in sorted order.
        QCOMPARE(filesBelow(m_destination), expected);
        // The summary is the only output on standard output.
        QCOMPARE(result.out.count('\n'), 1);
        // The colon straight after the word matters: a verified job prints "Completed (verified):
        // " instead, so this also shows that verification is off unless requested.
        QVERIFY2(result.out.startsWith("Completed: "), result.out.constData());
        // One arg() call fills both places, so three expected files give "3 of 3 files". Files
        // left out by a filter therefore do not count towards the total.
        QVERIFY2(result.out.contains(QStringLiteral("%1 of %1 files").arg(expected.size()).toUtf8()),
                 result.out.constData());
        // Only the largest file is compared byte by byte. The name is matched at its end because
        // each sort mode may put a different folder in front of it.
        for (const QString &file : expected) {
            if (file.endsWith(QLatin1String("b.MP4")))
                QCOMPARE(readFile(m_destination + QLatin1Char('/') + file), readFile(m_source + "/DCIM/100/b.MP4"));
        }
    }

    void relativeFoldersAreTakenFromTheWorkingFolder()
    {
        // The process is driven by hand here because the working folder has to be set before the
        // start; the relative names card and out mean nothing without it.
        QProcess process;
        process.setWorkingDirectory(m_home->path());
        startCli(process, m_home->path(), {"copy", "card", "out", "--sort", "mirror", "--json"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QList<QJsonObject> lines = jsonLines(process.readAllStandardOutput());
        // Calling last() on an empty list is not allowed, so this check has to come before the
        // ones below.
        QVERIFY(!lines.isEmpty());
        // The job must report full paths although it was given relative ones, so a reader of the
        // JSON does not need to know the working folder.
        QCOMPARE(lines.last().value("source").toString(), QDir(m_source).absolutePath());
        QCOMPARE(lines.last().value("destination").toString(), m_home->path(QStringLiteral("out")));
        QCOMPARE(readFile(m_home->path(QStringLiteral("out/DCIM/100/b.MP4"))),
                 readFile(m_source + QStringLiteral("/DCIM/100/b.MP4")));
    }

    void jsonPrintsTheJobLineByLineEndingWithTheFinalJob_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("verifiedFiles");
        // Verification is counted per file: 0 without --verify, and 4 with it, which includes the
        // empty file.
        QTest::newRow("unverified") << QStringList{} << "Completed" << 0;
        QTest::newRow("verified") << QStringList{"--verify"} << "Completed (verified)" << 4;
    }

    void jsonPrintsTheJobLineByLineEndingWithTheFinalJob()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, phase);
        QFETCH(int, verifiedFiles);
        // The duplicate rule and sort mode are given only so that they can be read back from the
        // final job. No name collides on this card, so skip leaves nothing out.
        const CliResult result = runCli(m_home->path(), QStringList{"copy", m_source, m_destination, "--json",
                                                                    "--duplicates", "skip", "--sort", "byDate"}
                                                            + options);
        QCOMPARE(result.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(result.out);
        QVERIFY2(!lines.isEmpty(), result.out.constData());
        // Every line has to name its job's source, not just the last one.
        for (const QJsonObject &line : lines)
            QCOMPARE(line.value("source").toString(), m_source);
        const QJsonObject last = lines.last();
        QCOMPARE(last.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(last.value("phase").toString(), phase);
        QCOMPARE(last.value("duplicateAction").toString(), QStringLiteral("skip"));
        QCOMPARE(last.value("sortMode").toString(), QStringLiteral("byDate"));
        // The expected value comes from the row's own options, so the rows need no separate column
        // for it.
        QCOMPARE(last.value("verifyCopies").toBool(), options.contains(QStringLiteral("--verify")));
        QCOMPARE(last.value("totalFiles").toInt(), 4);
        QCOMPARE(last.value("copiedFiles").toInt(), 4);
        QCOMPARE(last.value("verifiedFiles").toInt(), verifiedFiles);
        // The sum follows the files made in init(): 70000 + 3145733 + 5 + 0 = 3215738 bytes.
        QCOMPARE(last.value("totalBytes").toInteger(), 70000 + 3 * 1024 * 1024 + 5 + 5);
        QCOMPARE(last.value("progress").toDouble(), 1.0);
        QCOMPARE(last.value("etaSeconds").toInteger(), 0);
        // A key that is absent yields an undefined value, for which isNull() is false. The field
        // must therefore be present and hold a JSON null.
        QVERIFY(last.value("errorMessage").isNull());
        // Folders made by byDate depend on the files' dates, so only the number of files is
        // checked and not their paths.
        QCOMPARE(filesBelow(m_destination).size(), 4);
    }

    void recordsFollowEveryFinishedFile()
    {
        const CliResult result = runCli(m_home->path(), {"copy", m_source, m_destination, "--json", "--records",
                                                         "--verify", "--sort", "mirror"});
        QCOMPARE(result.exitCode, 0);
        // Job lines and file records share standard output. The key "file" tells them apart, and
        // only the records are collected here.
        QList<QJsonObject> files;
        for (const QJsonObject &line : jsonLines(result.out)) {
            if (line.contains("file"))
                files.append(line.value("file").toObject());
        }
        QCOMPARE(files.size(), 4);
        QVERIFY(!jsonLines(result.out).last().contains("file")); // the final job comes last
        for (const QJsonObject &file : files) {
            const QString path = file.value("path").toString();
            // This holds because of --sort mirror, which keeps the path below the card unchanged
            // below the destination.
            QCOMPARE(file.value("destination").toString(), m_destination + "/" + path);
            QCOMPARE(file.value("size").toInteger(), QFileInfo(m_source + "/" + path).size());
            // The list of keys is compared as a whole, so an additional hash would fail as well as
            // a missing one.
            QCOMPARE(file.value("hashes").toObject().keys(), QStringList{"sha256"});
            // The expected hash is computed again from the source file, not taken from the
            // program, and is lower-case hex. The empty file is checked in the same way.
            QCOMPARE(file.value("hashes").toObject().value("sha256").toString().toLatin1(),
                     QCryptographicHash::hash(readFile(m_source + "/" + path), QCryptographicHash::Sha256).toHex());
            QCOMPARE(file.value("outcome").toString(), QStringLiteral("copied"));
            QVERIFY(file.value("verified").toBool());
        }
    }

    // A clip's record carries what the clip says about itself.
    void recordsCarryClipFacts()
    {
        NEED_FFMPEG();
        // The helper returns a message when the clip could not be made and an empty string on
        // success. The clip has to exist before the copy starts.
        const QString made = TestClips::make(TestClips::Kind::proresMov, m_source + "/A001C003.MOV");
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const CliResult result = runCli(m_home->path(), {"copy", m_source, m_destination, "--json", "--records"});
        QCOMPARE(result.exitCode, 0);
        // It stays empty if no record for the clip turns up, and then the first comparison after
        // the loop fails.
        QJsonObject clip;
        for (const QJsonObject &line : jsonLines(result.out)) {
            // On a line without a record this gives an empty object with an empty path, which
            // matches neither branch. The file notes is no clip, so its record must lack the key
            // altogether.
            const QJsonObject file = line.value("file").toObject();
            if (file.value("path").toString() == "A001C003.MOV")
                clip = file.value("clip").toObject();
            else if (file.value("path").toString() == "notes")
                QVERIFY(!file.contains("clip"));
        }
        QCOMPARE(clip.value("videoCodec").toString(), QStringLiteral("ProRes"));
        QCOMPARE(clip.value("width").toInt(), 320);
        QCOMPARE(clip.value("frameRate").toDouble(), 24.0);
        QCOMPARE(clip.value("startTimecode").toString(), QStringLiteral("01:02:03:04"));
        // Two seconds at 24 frames per second make 48 frames. The duration is reported in
        // milliseconds.
        QCOMPARE(clip.value("durationMs").toInteger(), 2000);
    }

    void filesNotCopiedAreNamed_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    void filesNotCopiedAreNamed()
    {
        // A second card with another clip of the same name, and a link.
        QFETCH(bool, json);
        // Both runs share these options. The second must meet the tree the first one made, so a
        // different sort mode would avoid the collision the test needs.
        const QStringList options{"--verify", "--sort", "mirror", "--duplicates", "skip"};
        QCOMPARE(runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options).exitCode, 0);
        // The new content has the same length as the old, so size alone cannot tell the two files
        // apart.
        writeFile(m_source + QStringLiteral("/DCIM/100/a.jpg"), QByteArray(70000, 'z'));
        // The link target is relative and resolves inside DCIM/100, so the link points at a file
        // that exists. It is reported for being a link, not for being broken.
        QVERIFY(QFile::link(QStringLiteral("a.jpg"), m_source + QStringLiteral("/DCIM/100/link.jpg")));
        const QStringList extra = json ? QStringList{"--json", "--records"} : QStringList();
        const CliResult result = runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options + extra);
        QCOMPARE(result.exitCode, 3); // completed, but not everything on the card is on the destination
        // With skip, the copy from the first run must survive unchanged.
        QCOMPARE(readFile(m_destination + "/DCIM/100/a.jpg"), QByteArray(70000, 'a'));
        if (!json) {
            QCOMPARE(result.out.split('\n').value(1), QByteArray("Kept aside: DCIM/100/a.jpg (a different file has this name)"));
            QCOMPARE(result.out.split('\n').value(2), QByteArray("Not copied: DCIM/100/link.jpg (symbolic link)"));
            // The file kept aside counts in the total of 4 but not among the 3 done, and the link
            // is in neither number. Despite --verify the summary does not say "(verified)",
            // because one file of the card is not on the destination.
            QVERIFY2(result.out.startsWith("Completed: 3 of 4 files"), result.out.constData());
            return;
        }
        const QList<QJsonObject> lines = jsonLines(result.out);
        QVERIFY(!lines.isEmpty());
        const QJsonObject job = lines.last();
        QCOMPARE(job.value("phase").toString(), QStringLiteral("Completed"));
        QCOMPARE(job.value("keptAside").toArray(), QJsonArray({"DCIM/100/a.jpg"}));
        QCOMPARE(job.value("notCopied").toArray(),
                 QJsonArray({QJsonObject{{"path", "DCIM/100/link.jpg"}, {"reason", "symbolic link"}}}));
        // Without this flag the loop would pass silently if no record for a.jpg were printed.
        bool recorded = false;
        for (const QJsonObject &line : lines) {
            const QJsonObject file = line.value("file").toObject();
            if (file.value("path").toString() != QLatin1String("DCIM/100/a.jpg"))
                continue;
            recorded = true;
            QCOMPARE(file.value("outcome").toString(), QStringLiteral("kept aside: a different file has this name"));
            QVERIFY(!file.value("verified").toBool());
        }
        QVERIFY(recorded);
    }

    void renamedFilesAreNamed_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    void renamedFilesAreNamed()
    {
        // A second card whose clip has the name of the first card's: copied
        // beside it, and said so, also when the same command runs again.
        QFETCH(bool, json);
        // The same collision as with skip, but here the rule gives the newcomer another name, so
        // nothing is left behind and the exit code stays 0.
        const QStringList options{"--verify", "--sort", "mirror", "--duplicates", "rename"};
        QCOMPARE(runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options).exitCode, 0);
        writeFile(m_source + QStringLiteral("/DCIM/100/a.jpg"), QByteArray(70000, 'z'));
        const QStringList extra = json ? QStringList{"--json"} : QStringList();
        // The first pass makes "a (1).jpg". The second finds it already there and must report the
        // same name again, although the card still holds a.jpg.
        for (int run = 0; run < 2; ++run) {
            const CliResult result =
                runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options + extra);
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(readFile(m_destination + "/DCIM/100/a (1).jpg"), QByteArray(70000, 'z'));
            if (!json) {
                // A renamed file counts as copied and verified, hence 4 of 4.
                QVERIFY2(result.out.startsWith("Completed (verified): 4 of 4 files"), result.out.constData());
                // The arrow is not ASCII, so the bytes are decoded as UTF-8 before comparing.
                QCOMPARE(QString::fromUtf8(result.out.split('\n').value(1)),
                         QStringLiteral("Renamed: DCIM/100/a.jpg \u2192 a (1).jpg (a different file has this name)"));
                continue;
            }
            const QList<QJsonObject> lines = jsonLines(result.out);
            QVERIFY(!lines.isEmpty());
            // The array must hold exactly this one entry; the three files without a name conflict
            // are not listed.
            QCOMPARE(lines.last().value("renamed").toArray(),
                     QJsonArray({QJsonObject{{"path", "DCIM/100/a.jpg"}, {"as", "a (1).jpg"}}}));
        }
    }

    void verboseSaysWhyEachFileGoesWhereItGoes_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("clipLine");
        // %1 stands for the destination, which is known only once init() has run, so the test
        // fills it in later.
        QTest::newRow("rename") << "rename"
                                << "DCIM/100/a.jpg -> %1/DCIM/100/a (1).jpg: renamed (a different file has the name and "
                                   "the rule is rename)";
        // Nothing is written for this file, and the path after the arrow is that of the different
        // file already holding the name.
        QTest::newRow("skip") << "skip"
                              << "DCIM/100/a.jpg -> %1/DCIM/100/a.jpg: kept aside: a different file has this name (a "
                                 "different file has the name and the rule is skip)";
    }

    void verboseSaysWhyEachFileGoesWhereItGoes()
    {
        QFETCH(QString, rule);
        QFETCH(QString, clipLine);
        const QStringList options{"--sort", "mirror", "--duplicates", rule};
        // This run fills the destination and also shows that no plan lines are printed without
        // --verbose.
        const CliResult first = runCli(m_home->path(), QStringList{"copy", m_source, m_destination} + options);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(!first.err.contains("tovanel.plan"), first.err.constData()); // quiet unless asked
        writeFile(m_source + QStringLiteral("/DCIM/100/a.jpg"), QByteArray(70000, 'z'));
        const CliResult result =
            runCli(m_home->path(), QStringList{"copy", m_source, m_destination, "--verbose"} + options);
        const QStringList lines = QString::fromUtf8(result.err).split(QLatin1Char('\n'));
        // contains() on a list compares whole lines, so the text must match from the prefix to the
        // closing bracket, while other log lines around it do not matter.
        QVERIFY2(lines.contains(QStringLiteral("tovanel.plan: ") + clipLine.arg(m_destination)), result.err.constData());
        // b.MP4 is the same on both runs, so it is found in place whichever rule the row sets.
        QVERIFY2(lines.contains(QStringLiteral("tovanel.plan: DCIM/100/b.MP4 -> %1/DCIM/100/b.MP4: alreadyThere (a file "
                                               "of the same size and time with the same first and last MiB is there)")
                                    .arg(m_destination)),
                 result.err.constData());
    }

    void failureExitsOneWithTheReasonOnStandardError_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    void failureExitsOneWithTheReasonOnStandardError()
    {
        QFETCH(bool, json);
        // The card folder named here is never created.
        QStringList arguments{"copy", m_home->path(QStringLiteral("no-such-card")), m_destination};
        if (json)
            arguments.append(QStringLiteral("--json"));
        const CliResult result = runCli(m_home->path(), arguments);
        QCOMPARE(result.exitCode, 1);
        // The text is searched for and not compared whole, since other lines may come with it on
        // standard error.
        QVERIFY2(result.err.contains("Source folder not found"), result.err.constData());
        if (json) {
            // With --json the failure is told twice: as text on standard error and as the final
            // job on standard output.
            const QList<QJsonObject> lines = jsonLines(result.out);
            QVERIFY(!lines.isEmpty());
            QCOMPARE(lines.last().value("status").toString(), QStringLiteral("failed"));
            QCOMPARE(lines.last().value("errorMessage").toString(), QStringLiteral("Source folder not found"));
        } else {
            // Without --json a failed job leaves standard output empty, so a script reading it
            // gets no half result.
            QVERIFY2(result.out.isEmpty(), result.out.constData());
        }
    }

    // The failure's wording as ever, with the file and the destination it
    // was met at beneath it (and beside it in --json).
    void aBadFileCostsOnlyItself_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    // A file the card cannot give whole costs that file: the others are
    // copied, the command fails naming it, and the same command again copies
    // only what is missing.
    void aBadFileCostsOnlyItself()
    {
        QFETCH(bool, json);
        const QString bad = m_source + QStringLiteral("/DCIM/100/c.MP4");
        // A file can only be bind-mounted over one that exists, so a placeholder is written first.
        writeFile(bad, "placeholder");
        // A kernel attribute says 4096 bytes and gives fewer: it ends early,
        // as a file on a failing card does.
        QString shortFile;
        for (const QString &candidate : {"/sys/kernel/uevent_seqnum", "/sys/kernel/mm/transparent_hugepage/enabled",
                                         "/sys/power/state"}) {
            // The stated size must be above 64 bytes and the readable content below it. A file
            // said to be 4096 bytes that yields 5 qualifies; one whose two sizes agree does not.
            if (QFileInfo(candidate).size() > 64 && readFile(candidate).size() < 64) {
                shortFile = candidate;
                break;
            }
        }
        if (shortFile.isEmpty())
            QSKIP("no kernel attribute file to stand in for a bad file");
        QStringList arguments{"copy", m_source, m_destination, "--sort", "mirror", "--verify"};
        if (json)
            arguments.append("--json");
        {
            // The mount lasts only for this block. Once it ends, the path shows the card's own
            // file again, and the write below reaches that file and not the kernel's.
            const TestSupport::BindMount badFile(shortFile, bad);
            REQUIRE_MOUNTED(badFile);
            const CliResult result = runCli(m_home->path(), arguments);
            QCOMPARE(result.exitCode, 1);
            const QString err = QString::fromLocal8Bit(result.err);
            // The bad file joins the four from init(), so the count is 1 of 5.
            QVERIFY2(err.contains("1 of 5 files could not be copied\n"), qPrintable(err));
            QVERIFY2(err.contains("Could not be copied: DCIM/100/c.MP4 (Source file ended early: " + bad), qPrintable(err));
            QCOMPARE(filesBelow(m_destination),
                     QStringList({"DCIM/100/a.jpg", "DCIM/100/b.MP4", "notes", "proxy/c.mp4"}));
            if (json) {
                const QJsonObject last = lastJsonLine(result.out);
                QCOMPARE(last.value("status").toString(), QStringLiteral("failed"));
                const QJsonArray failed = last.value("failedFiles").toArray();
                QCOMPARE(failed.size(), 1);
                QCOMPARE(failed.at(0).toObject().value("path").toString(), QStringLiteral("DCIM/100/c.MP4"));
                // With a single failed file, the job's error message is that file's reason.
                QCOMPARE(last.value("errorMessage").toString(), failed.at(0).toObject().value("reason").toString());
            }
        }
        writeFile(bad, "whole now");
        // In the json row the arguments already hold --json, so it is given twice, which the
        // program has to accept.
        const CliResult again = runCli(m_home->path(), arguments + QStringList{"--json", "--records"});
        QCOMPARE(again.exitCode, 0);
        QStringList written;
        for (const QJsonObject &line : jsonLines(again.out)) {
            const QJsonObject file = line.value("file").toObject();
            // Lines without a record give an empty object and are passed over. What remains is
            // each file the second run did not find in place.
            if (!file.isEmpty() && file.value("outcome").toString() != QStringLiteral("alreadyThere"))
                written.append(file.value("path").toString());
        }
        QCOMPARE(written, QStringList{"DCIM/100/c.MP4"});
        QCOMPARE(readFile(m_destination + "/DCIM/100/c.MP4"), QByteArray("whole now"));
    }

    void failureNamesTheFileAndTheDestination_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("plain") << false;
        QTest::newRow("json") << true;
    }

    void failureNamesTheFileAndTheDestination()
    {
        QFETCH(bool, json);
        QVERIFY(QDir().mkpath(m_home->path(QStringLiteral("drive"))));
        // The mount is a local object, so it is gone before the next init() replaces the home
        // folder that contains it.
        const TestSupport::BindMount readOnly(m_home->path(QStringLiteral("drive")), m_home->path(QStringLiteral("ro")), true);
        REQUIRE_MOUNTED(readOnly);
        const QString destination = m_home->path(QStringLiteral("ro/backup"));
        QStringList arguments{"copy", m_source, destination};
        if (json)
            arguments.append(QStringLiteral("--json"));
        const CliResult result = runCli(m_home->path(), arguments);
        QCOMPARE(result.exitCode, 1);
        const QString err = QString::fromLocal8Bit(result.err);
        // The diagnostic log may come first; the job's own lines end the output.
        QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The check guards the mid() below, which needs at least three lines to take from the end.
        QVERIFY2(lines.size() >= 3, qPrintable(err));
        lines = lines.mid(lines.size() - 3);
        QCOMPARE(lines[0], QStringLiteral("tovanel-cli: Drive is read-only"));
        // Which file meets the error first is not fixed, so only the card's path in front of it is
        // checked.
        QVERIFY2(lines[1].startsWith(QStringLiteral("  file: %1/").arg(m_source)), qPrintable(err));
        QCOMPARE(lines[2], QStringLiteral("  destination: %1").arg(destination));
        if (json) {
            const QJsonObject last = lastJsonLine(result.out);
            QCOMPARE(last.value("errorMessage").toString(), QStringLiteral("Drive is read-only"));
            // Cutting the 8 characters of "  file: " leaves the bare path, so both outputs must
            // name the same file whichever one it was.
            QCOMPARE(last.value("errorFile").toString(), lines[1].mid(QStringLiteral("  file: ").size()));
            QCOMPARE(last.value("errorDestination").toString(), destination);
        }
    }

    void theAppsDataFilesAreLeftAlone()
    {
        // The app may be running: its state file must not be read or written.
        const QString dataDir = m_home->dataFolder();
        // A plausible job with id 1, which the program would show or overwrite if it used this
        // file.
        const QByteArray foreignState = R"({"version":3,"jobs":[{"id":"1","source":"/x","destination":"/y"}]})";
        writeFile(dataDir + QStringLiteral("/transfer_state.json"), foreignState);
        // The time is kept as well as the content, because rewriting the same bytes would change
        // only the time.
        const QDateTime before = QFileInfo(dataDir + QStringLiteral("/transfer_state.json")).lastModified();

        const CliResult result = runCli(m_home->path(), {"copy", m_source, m_destination, "--json"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(readFile(dataDir + QStringLiteral("/transfer_state.json")), foreignState);
        QCOMPARE(QFileInfo(dataDir + QStringLiteral("/transfer_state.json")).lastModified(), before);
        // No other file may appear beside it either.
        QCOMPARE(filesBelow(dataDir), QStringList{QStringLiteral("transfer_state.json")});
        // Only the job of this command: the foreign job was not loaded.
        for (const QJsonObject &line : jsonLines(result.out))
            QVERIFY(line.value("id").toString() != QStringLiteral("1"));
    }

private:
    // Owns the temporary home; the card, the destination and the data folder all lie inside it.
    std::unique_ptr<TestSupport::TempDataFolder> m_home;
    QString m_source;
    QString m_destination;
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliCopy)
#include "tst_cli_copy.moc"
