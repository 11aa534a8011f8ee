/*
 * Starts the application's real window over the real stores and checks what the user is told when
 * data files are damaged or can't be written. Each test prepares a data folder, builds a Start on
 * it and waits for loaded() before looking at anything. It then compares the notice banner's lines
 * with the state in memory and the files on disk. Two of the tests go on to build a second Start
 * over the same folder, to see what the first one left behind.
 */
#include "gui/home/notice_banner.h"
#include "gui/settings/settings_panel.h"
#include "gui/shell/app_shell.h"
#include "core/io/app_paths.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "core/transfer/transfer_state_file.h"
#include "core/cards/card_import_recorder.h"
#include "gui/shell/data_file_notices.h"
#include "support/read_only_folder.h"
#include "support/small_drive.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace TestFiles;

namespace {

const QString presetsName = QStringLiteral("presets.json");
const QString stateName = QStringLiteral("transfer_state.json");
const QString settingsName = QStringLiteral("app_settings.json");
const QString ledgerName = QStringLiteral("card_ledger.json");

// A valid file of each kind, to damage.
QByteArray validContent(const QString &name)
{
    // Each of the four contents holds the word Wedding, because the invalid UTF-8 row does its
    // damage by replacing that word. Without it the row would write a valid file and no copy would
    // be kept.
    if (name == presetsName)
        return R"({"selectedPresetId":"a","presets":[{"id":"a","name":"Wedding B-cam"}]})";
    if (name == stateName)
        return R"({"version":3,"savedAt":"2026-12-15T23:15:02.000","jobs":[{"id":"1","source":"/cards/Wedding",)"
               R"("destination":"/archive","status":"completed"}]})";
    if (name == ledgerName)
        return R"({"cards":[{"volumeLabel":"Wedding","fingerprint":"f1","importedAt":1741962600000,"allVerified":true}]})";
    return R"({"rememberSdPreset":true,"sdPreferredPresetId":"Wedding","hasSeenOnboarding":true})";
}

// The app's whole window over the real stores, as at a start.
struct Start
{
    // The order of these members matters: the recorder and the shell are built from the ones above
    // them, and destruction runs in reverse, so the window goes before the stores it refers to.
    PresetStore store;
    TransferEngine engine;
    CardImportRecorder recorder{engine};
    std::unique_ptr<AppShell> shell;

    Start()
        : shell(std::make_unique<AppShell>(store, engine, true))
    {
        // The shell's constructor isn't given the recorder, so the ledger's notices have to be
        // connected separately, before the event loop runs.
        shell->dataFileNotices()->watchCardLedger(recorder);
        shell->show();
    }
    NoticeBanner *banner() const { return shell->findChild<NoticeBanner *>(QStringLiteral("noticeBanner")); }
    QStringList texts() const
    {
        // The lines keep the banner's own order, and the tests compare whole lists, so an extra,
        // missing or reordered line fails them.
        QStringList texts;
        for (const auto &notice : banner()->notices())
            texts.append(notice.text);
        return texts;
    }
    bool loaded() const
    {
        // All four loads must have ended. Checked earlier, default values could just mean that a
        // file had not been read yet.
        return store.isLoaded() && engine.isLoaded() && shell->settingsLoaded() && recorder.isLoaded();
    }
};

QStringList keptCopiesOf(const QString &name)
{
    // AllEntries takes in folders as well as files, which the row with a folder in the file's
    // place needs.
    return QDir(AppPaths::appDataDir()).entryList({name + QStringLiteral(".damaged-*")},
                                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestDataFileNotices : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileIsKeptAsideAndNamedOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: a folder in the file's place
        for (const QString &name : {presetsName, stateName, settingsName, ledgerName}) {
            // In the UTF-8 row, 0xE9 opens a three-byte sequence but a plain "t" follows, so the
            // bytes can't be decoded although the JSON around them is whole. The brackets of the
            // next row give well-formed JSON whose top level is an array, not an object.
            const QByteArray valid = validContent(name);
            // Returns a pointer because a plain auto return type would drop the reference and try
            // to copy the row.
            const auto row = [&name](const char *damage) {
                return &QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(damage)));
            };
            *row("truncated") << name << valid.left(valid.size() / 2);
            *row("NUL bytes") << name << QByteArray(valid.size(), '\0');
            *row("invalid UTF-8") << name << QByteArray(valid).replace("Wedding", "Hochzeit \xe9t\xe9");
            *row("wrong top-level type") << name << "[" + valid + "]";
            *row("a folder in its place") << name << QByteArray();
        }
    }

    void damagedFileIsKeptAsideAndNamedOnce()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        TestSupport::TempDataFolder home;
        const QString path = home.dataFile(name);
        // Writing notes.txt below the path turns the data file's own name into a folder.
        const bool folder = content.isEmpty();
        QVERIFY(writeFile(folder ? path + QStringLiteral("/notes.txt") : path, folder ? "my notes" : content));

        Start start;
        QTRY_VERIFY(start.loaded());

        const QStringList kept = keptCopiesOf(name);
        QCOMPARE(kept.size(), 1);
        // A name such as presets.json.damaged-2026-12-15-231502 matches. The file name is escaped
        // so that its dot matches only a dot.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1\\.damaged-\\d{4}-\\d\\d-\\d\\d-\\d{6}$")
                                        .arg(QRegularExpression::escape(name)))
                     .match(kept.first())
                     .hasMatch(),
                 qPrintable(kept.first()));
        if (folder)
            QCOMPARE(readFile(home.dataFile(kept.first() + QStringLiteral("/notes.txt"))), QByteArray("my notes"));
        else
            QCOMPARE(readFile(home.dataFile(kept.first())), content);
        // The other three files don't exist in this test, so a single line also shows that a
        // missing file is not reported as damaged.
        QTRY_COMPARE(start.texts(), QStringList{QStringLiteral("%1 could not be read; it was kept as %2 and the "
                                                               "defaults were loaded").arg(name, kept.first())});
        QTRY_VERIFY(start.banner()->isVisible()); // the home screen makes room for it

        // The defaults, as without a file.
        QVERIFY(start.engine.jobs().isEmpty());
        QCOMPARE(start.shell->settings(), AppSettings{});
        QCOMPARE(start.store.presets().first().id, QStringLiteral("basic"));
        QVERIFY(start.recorder.ledger()->records().isEmpty());

        // Closed by the user, and not said again at the next start.
        QTest::mouseClick(start.banner()->findChild<QAbstractButton *>(QStringLiteral("dismissNotice")), Qt::LeftButton);
        QVERIFY(start.texts().isEmpty());
        QVERIFY(!start.banner()->isVisible());
        // The first Start is still alive when the second one loads, so its work is ended and its
        // writes are waited for first.
        start.engine.shutdown();
        start.store.waitForPendingWrites();
        Start next;
        QTRY_VERIFY(next.loaded()); // each load names a kept file before it counts as loaded
        QVERIFY(next.texts().isEmpty());
        QCOMPARE(keptCopiesOf(name), kept);
    }

    void fullDataDiskKeepsEveryFileAndSaysSo()
    {
        TestSupport::TempDataFolder home;
        TestSupport::SmallDrive drive(1 << 20);
        REQUIRE_SMALL_DRIVE(drive);
        qputenv("TOVANEL_DATA_DIR", drive.path(QStringLiteral("data")).toLocal8Bit());
        const QStringList names{presetsName, stateName, settingsName, ledgerName};
        // The files have to be written before the drive is filled, while there is still room for
        // them.
        for (const QString &name : names)
            QVERIFY(writeFile(home.dataFile(name), validContent(name)));
        QVERIFY(writeFile(home.path(QStringLiteral("card/A001.MOV")), "clip"));
        drive.fillUp();

        // Held by pointer so that it can be destroyed before the files are read back and the next
        // Start is built.
        auto start = std::make_unique<Start>();
        QTRY_VERIFY(start->loaded());
        // The presets' load ends with a write; the job list and the settings
        // are written at their next change.
        start->engine.addJob({.source = home.path("card"), .destination = home.path("out")});
        emit start->shell->settingsPanel()->startMinimizedToTrayChanged(true);
        // The system's text for ENOSPC on Linux, expected word for word in each line.
        const QString full = QStringLiteral("No space left on device");
        QTRY_COMPARE(start->texts(), (QStringList{QStringLiteral("Can't save the job list: ") + full,
                                                  QStringLiteral("Can't save the presets: ") + full,
                                                  QStringLiteral("Can't save the settings: ") + full}));
        QTRY_VERIFY(start->banner()->isVisible());
        start->engine.shutdown();
        start.reset();
        // Failed saves must leave the old files as they were, byte for byte, not emptied or cut
        // short.
        for (const QString &name : names)
            QCOMPARE(readFile(home.dataFile(name)), validContent(name));

        // The next start finds everything the user had.
        Start next;
        QTRY_VERIFY(next.loaded());
        // The job added on the full disk was never saved, so the one from the file comes first.
        QCOMPARE(next.engine.jobs().first().source, QStringLiteral("/cards/Wedding"));
        QCOMPARE(next.store.selectedPreset()->name, QStringLiteral("Wedding B-cam"));
        QVERIFY(next.shell->settings().rememberSdPreset);
        QCOMPARE(next.recorder.ledger()->records().size(), 1);
        for (const QString &name : names)
            QCOMPARE(keptCopiesOf(name), QStringList());
    }

    void readOnlyFolderShowsTheSaveProblemAndHoldsTheQueue()
    {
        TestSupport::TempDataFolder home;
        QVERIFY(writeFile(home.path(QStringLiteral("card/A001.MOV")), "clip"));
        // The two-argument arg() fills both places in one pass, so a "%2" inside the first path
        // would not be replaced. The job is stored as running, as if the application had ended in
        // the middle of a transfer.
        QVERIFY(writeFile(home.stateFile(), QStringLiteral(
            R"({"version":3,"savedAt":"2026-12-15T23:15:02.000","jobs":[{"id":"1","source":"%1","destination":"%2",)"
            R"("status":"running"}]})").arg(home.path("card"), home.path("archive")).toUtf8()));
        QVERIFY(writeFile(home.settingsFile(), R"({"hasSeenOnboarding":true})"));
        // Comes after the files are written, since none could be created afterwards.
        TestSupport::ReadOnlyFolder readOnly(home.dataFolder());
        if (!readOnly.isEffective())
            QSKIP("this file system lets every write through, even into a read-only folder");

        Start start;
        QTRY_VERIFY(start.loaded());
        QTRY_VERIFY(!start.engine.saveProblem().isEmpty());
        QTRY_VERIFY(!start.store.saveProblem().isEmpty()); // a load ends with a write
        // Taken from the engine instead of being spelled out; the same text is then expected for
        // the presets and the settings.
        const QString reason = start.engine.saveProblem();
        QCOMPARE(start.texts(), (QStringList{QStringLiteral("Can't save the job list: ") + reason,
                                             QStringLiteral("Can't save the presets: ") + reason}));
        QTRY_VERIFY(start.banner()->isVisible()); // the home screen makes room for it
        // The restored job waits for Start: its end could not be saved either.
        QCOMPARE(start.engine.jobs().first().status, TransferStatus::queued);
        QVERIFY(!QFileInfo::exists(home.path("archive")));
        // A settings change is saved at once, and fails the same way.
        emit start.shell->settingsPanel()->startMinimizedToTrayChanged(true);
        // Waits for the third line first, so that last() is the settings line and not the presets
        // one.
        QTRY_COMPARE(start.texts().size(), 3);
        QCOMPARE(start.texts().last(), QStringLiteral("Can't save the settings: ") + reason);

        // Writable again: each line goes with the next save that works.
        readOnly.restore();
        // Starting the job makes the engine save, which clears only its own line. The other two
        // stay until their stores write again, which the preset and settings changes below bring
        // about.
        start.engine.startJob(QStringLiteral("1"));
        QTRY_COMPARE(start.texts(), (QStringList{QStringLiteral("Can't save the presets: ") + reason,
                                                 QStringLiteral("Can't save the settings: ") + reason}));
        start.store.selectPreset(QStringLiteral("basic"));
        emit start.shell->settingsPanel()->startMinimizedToTrayChanged(false);
        QTRY_VERIFY(start.texts().isEmpty());
        QVERIFY(!start.banner()->isVisible());
        // Reads the file anew at each try, so it passes only once the finished state has reached
        // the disk.
        QTRY_COMPARE(TransferStateFile::read(home.stateFile()).jobs.first().status, TransferStatus::completed);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestDataFileNotices)
#include "tst_data_file_notices.moc"
