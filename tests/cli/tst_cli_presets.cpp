// tovanel-cli with presets: the listing of a real presets.json, a copy that
// takes its rules, filters and destination from a preset, command-line
// options winning over the preset's, and the presets file never written.

#include "support/cli_test_support.h"
#include "support/temp_data_folder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// A presets file with two entries is written before each test, and the program is run to list it
// or to copy by one of its entries. The copy rows start from a preset and override single
// settings, so each row shows which values come from the file and which from the command line.
// After every test, cleanup() compares the file's bytes and time with those noted in init(), so a
// test must not alter the file itself.
class TestCliPresets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
        m_source = m_home->path(QStringLiteral("EOS_DIGITAL"));
        writeFile(m_source + QStringLiteral("/DCIM/a.jpg"), "jpeg");
        writeFile(m_source + QStringLiteral("/DCIM/b.mp4"), "movie");
        writeFile(m_source + QStringLiteral("/PROXY/c.jpg"), "proxy");

        // The app's own file; Basic is missing from it, as after a hand edit.
        m_presetsFile = m_home->presetsFile();
        // The spaces around the base path are deliberate: the listing and the copy are both
        // expected to show the path without them. The second entry has no base path, so a copy
        // with it needs a destination on the command line.
        m_presetsJson = QStringLiteral(
            R"({"selectedPresetId":"manual","presets":[)"
            R"({"id":"1700000000000","name":"Card dump","duplicateAction":"skip","sortMode":"byFolder",)"
            R"("baseDestinationPath":" %1/archive ","destinationSubfolderTemplate":"{SOURCE_NAME}_{DATE}",)"
            R"("includeExtensions":[".jpg"],"excludeFolders":["proxy"],"autoStart":false,)"
            R"("isSystemPreset":false,"isEditable":true,"isDeletable":true,"verifyCopies":true},)"
            R"({"id":"manual","name":"No folder","duplicateAction":"overwrite","sortMode":"mirror",)"
            R"("verifyCopies":false}]})")
                            .arg(m_home->path())
                            .toUtf8();
        writeFile(m_presetsFile, m_presetsJson);
        // Taken after the write and before any run, as the reference for cleanup().
        m_presetsModified = QFileInfo(m_presetsFile).lastModified();
        const QDate today = QDate::currentDate();
        // The preset's template is filled in by hand here: the source folder's name, an underscore
        // and the current date.
        m_archive = m_home->path(QStringLiteral("archive/EOS_DIGITAL_") + today.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // Qt Test calls this after each test function and each row, also when the test itself failed.
    void cleanup()
    {
        QCOMPARE(readFile(m_presetsFile), m_presetsJson);
        QCOMPARE(QFileInfo(m_presetsFile).lastModified(), m_presetsModified);
    }

    void presetsListsTheFileAsTheAppLoadsIt()
    {
        const CliResult text = runCli(m_home->path(), {"presets"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The file holds two presets, yet three are listed, because the missing Basic is put in
        // front on loading.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("  basic\tBasic\tManual")), qPrintable(lines[0]));
        // The listing shows the template unfilled, since there is no source folder to take a name
        // from.
        QVERIFY2(lines[1].startsWith(QStringLiteral("  1700000000000\tCard dump\t%1/archive/{SOURCE_NAME}_{DATE}\tskip, byFolder")
                                         .arg(m_home->path())),
                 qPrintable(lines[1]));
        // The star marks the selected preset, and "Manual" stands where a preset has no base
        // destination.
        QVERIFY2(lines[2].startsWith(QStringLiteral("* manual\tNo folder\tManual\toverwrite, mirror")), qPrintable(lines[2]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(", verified")), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith(QStringLiteral(", not verified")), qPrintable(lines[2]));

        const CliResult json = runCli(m_home->path(), {"presets", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(object.value("selectedPresetId").toString(), QStringLiteral("manual"));
        const QJsonArray presets = object.value("presets").toArray();
        QCOMPARE(presets.size(), 3);
        // Index 1 is Card dump, behind the added Basic.
        QCOMPARE(presets[1].toObject().value("includeExtensions").toArray().first().toString(), QStringLiteral(".jpg"));
    }

    void copyTakesThePresetsRulesAndDestination_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("destination"); // empty: the preset's
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("duplicateAction");
        QTest::addColumn<bool>("verified");
        // The .jpg filter drops b.mp4 and the excluded proxy folder drops c.jpg, which leaves one
        // file.
        QTest::newRow("all from the preset, found by name")
            << QStringList{"--preset", "Card dump"} << QString() << QStringList{"JPG/a.jpg"} << "skip" << true;
        QTest::newRow("found by id")
            << QStringList{"--preset", "1700000000000"} << QString() << QStringList{"JPG/a.jpg"} << "skip" << true;
        // The name is matched in any case. An empty --include lifts the preset's filter, so b.mp4
        // comes along, while the proxy folder stays excluded and verification stays on.
        QTest::newRow("command line wins")
            << QStringList{"--preset", "card DUMP", "--sort", "none", "--include", "", "--duplicates", "rename"}
            << QString() << QStringList{"a.jpg", "b.mp4"} << "rename" << true;
        // An empty --exclude lets c.jpg in, but the preset's .jpg filter still holds back b.mp4.
        QTest::newRow("given destination wins")
            << QStringList{"--preset", "Card dump", "--exclude", ""} << "elsewhere"
            << QStringList{"JPG/a.jpg", "JPG/c.jpg"} << "skip" << true;
        QTest::newRow("preset without base destination, destination given")
            << QStringList{"--preset", "No folder"} << "elsewhere"
            << QStringList{"DCIM/a.jpg", "DCIM/b.mp4", "PROXY/c.jpg"} << "overwrite" << false;
        // Only verification differs from the row before; the preset's other rules still apply.
        QTest::newRow("--verify wins over a preset without verification")
            << QStringList{"--preset", "No folder", "--verify"} << "elsewhere"
            << QStringList{"DCIM/a.jpg", "DCIM/b.mp4", "PROXY/c.jpg"} << "overwrite" << true;
    }

    void copyTakesThePresetsRulesAndDestination()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, destination);
        QFETCH(QStringList, expected);
        QFETCH(QString, duplicateAction);
        QFETCH(bool, verified);
        QStringList arguments{"copy", m_source};
        // The destination is positional, so it is left out completely when the preset's own is
        // wanted.
        if (!destination.isEmpty())
            arguments.append(m_home->path(destination));
        const CliResult result = runCli(m_home->path(), arguments + options + QStringList{"--json"});
        // On failure this prints the program's standard error, which a plain comparison of exit
        // codes would not show.
        QVERIFY2(result.exitCode == 0, result.err.constData());
        const QString target = destination.isEmpty() ? m_archive : m_home->path(destination);
        QCOMPARE(filesBelow(target), expected);
        const QJsonObject job = lastJsonLine(result.out);
        QCOMPARE(job.value("destination").toString(), target);
        QCOMPARE(job.value("duplicateAction").toString(), duplicateAction);
        // The preset's verification choice, "Verified copy" in the app.
        QCOMPARE(job.value("verifyCopies").toBool(), verified);
        // Every expected file must be verified, or none: with two files the count is 2 or 0.
        QCOMPARE(job.value("verifiedFiles").toInt(), verified ? int(expected.size()) : 0);
    }

private:
    std::unique_ptr<TestSupport::TempDataFolder> m_home;
    QString m_source;
    QString m_archive;
    QString m_presetsFile;
    // The exact bytes written in init(), kept for the comparison in cleanup().
    QByteArray m_presetsJson;
    QDateTime m_presetsModified;
};

QTEST_GUILESS_MAIN(TestCliPresets)
#include "tst_cli_presets.moc"
