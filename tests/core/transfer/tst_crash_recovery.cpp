#include "core/manifest/manifest_check.h"
#include "support/transfer_test_support.h"

#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

using namespace TransferTest;

namespace {

constexpr qint64 KiB = 1 << 10;
constexpr qint64 MiB = 1 << 20;

// A card's worth of files: a few clips, many photos and side files, empty
// ones, and names a file system allows but text does not (not UTF-8, a
// backslash, "%").
void makeCard(const QString &root)
{
    int seed = 1;
    for (const qint64 size : {24 * MiB, 12 * MiB + 17, 9 * MiB})
        writeFile(QStringLiteral("%1/PRIVATE/M4ROOT/CLIP/C%2.MP4").arg(root).arg(seed, 4, 10, QLatin1Char('0')),
                  patternBytes(size, seed++));
    for (int i = 0; i < 40; ++i)
        writeFile(QStringLiteral("%1/DCIM/%2CANON/IMG_%3.JPG").arg(root).arg(100 + i % 2).arg(i, 4, 10, QLatin1Char('0')),
                  patternBytes(30 * KiB + i * 37 * KiB, seed++));
    writeFile(root + "/DCIM/100CANON/EMPTY.THM", QByteArray());
    writeFile(root + "/take\\1.wav", patternBytes(300 * KiB, seed++));
    writeFile(root + "/shot%1.xml", patternBytes(2 * KiB, seed++));
    TestFiles::writeFileBytes(QFile::encodeName(root) + "/caf\xe9.txt", patternBytes(5 * KiB, seed++));
}

struct RunResult
{
    bool killed = false;
    int exitCode = -1;
    QByteArray errors;
};

} // namespace

// A verified copy killed at random moments — while it copies, flushes, renames,
// verifies or saves the job list — and started again each time ends with a
// destination equal to the source; after every kill, every name there holds a
// whole copy of its source.
class TestCrashRecovery : public QObject
{
    Q_OBJECT

    QString m_source;
    QStringList m_destinations;

    RunResult run(qint64 killAfterMs)
    {
        QProcess runner;
        runner.start(QStringLiteral(TOVANEL_CRASH_RUNNER_PATH), QStringList{m_source} + m_destinations);
        RunResult result;
        if (!runner.waitForStarted())
            return result;
        if (killAfterMs >= 0 && !runner.waitForFinished(static_cast<int>(killAfterMs))) {
            ::kill(static_cast<pid_t>(runner.processId()), SIGKILL);
            runner.waitForFinished();
            result.killed = true;
            return result;
        }
        runner.waitForFinished(120'000);
        result.exitCode = runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
        result.errors = runner.readAllStandardError();
        return result;
    }

    // Every file under a name a person would see holds its source's bytes.
    void checkEveryNameHoldsAWholeCopy()
    {
        const QByteArray source = QFile::encodeName(m_source);
        const QList<QByteArray> sourceFiles = TestFiles::filesBelowBytes(source);
        for (const QString &folder : std::as_const(m_destinations)) {
            const QByteArray destination = QFile::encodeName(folder);
            for (const QByteArray &relative : copiesIn(destination)) {
                if (FsPath(relative).name().startsWith('.'))
                    continue; // hidden: a copy on its way
                QVERIFY2(sourceFiles.contains(relative), ("not from the source: " + relative).constData());
                QVERIFY2(TestFiles::readFileBytes(destination + '/' + relative) == TestFiles::readFileBytes(source + '/' + relative),
                         ("not a whole copy: " + relative).constData());
            }
        }
    }

    // The files of a destination, without the manifests a job adds beside them.
    static QList<QByteArray> copiesIn(const QByteArray &folder)
    {
        QList<QByteArray> copies = TestFiles::filesBelowBytes(folder);
        copies.removeIf([](const QByteArray &path) { return path.startsWith("ascmhl/") || path.startsWith("tovanel"); });
        return copies;
    }

private slots:
    void killedAtRandomMomentsEndsWhole_data()
    {
        QTest::addColumn<int>("destinations");
        QTest::addColumn<int>("kills");
        QTest::newRow("one destination") << 1 << 25;
        QTest::newRow("with a backup and manifests") << 2 << 12;
    }

    void killedAtRandomMomentsEndsWhole()
    {
        QFETCH(int, destinations);
        QFETCH(int, kills);
        TempDataFolder home;
        m_source = home.path("card");
        makeCard(m_source);
        const quint32 seed = qEnvironmentVariableIsSet("TOVANEL_CRASH_SEED")
            ? qEnvironmentVariableIntValue("TOVANEL_CRASH_SEED")
            : QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u (TOVANEL_CRASH_SEED repeats them)", seed);
        QRandomGenerator random(seed);

        // How long an uninterrupted run takes, to spread the kills over it.
        m_destinations = {home.path("measure")};
        for (int d = 1; d < destinations; ++d)
            m_destinations.append(home.path("measure-backup"));
        QElapsedTimer timer;
        timer.start();
        const RunResult whole = run(-1);
        QVERIFY2(whole.exitCode == 0, whole.errors.constData());
        const qint64 duration = std::max<qint64>(timer.elapsed(), 50);
        for (const QString &folder : std::as_const(m_destinations))
            QDir(folder).removeRecursively();
        QFile::remove(home.stateFile());

        m_destinations = {home.path("main")};
        for (int d = 1; d < destinations; ++d)
            m_destinations.append(home.path("backup %1").arg(d));
        // Rounds of one job each: killed again and again until a run gets to
        // its end, which must then be whole. A resumed run is shorter than the
        // measured one, so on a slow machine many rounds end after few kills:
        // the rounds go on until there were enough.
        int killed = 0;
        for (int round = 0; round < 120 && killed < kills; ++round) {
            for (const QString &folder : std::as_const(m_destinations))
                QDir(folder).removeRecursively();
            QFile::remove(home.stateFile());
            // A machine busier now than when the run was measured can take
            // longer than `duration` for what is left, and every kill would
            // come before the end: after 30 kills a round's run may finish.
            for (int attempt = 0;; ++attempt) {
                const qint64 killAfter =
                    attempt < 30 ? static_cast<qint64>(random.bounded(static_cast<double>(duration))) : -1;
                const RunResult result = run(killAfter);
                if (!result.killed) {
                    QVERIFY2(result.exitCode == 0, result.errors.constData());
                    break;
                }
                ++killed;
                checkEveryNameHoldsAWholeCopy();
            }
            // Nothing extra: no "(1)", no leftovers; manifests that match.
            for (const QString &folder : std::as_const(m_destinations)) {
                const QList<QByteArray> copies = copiesIn(QFile::encodeName(folder));
                const QList<QByteArray> sources = TestFiles::filesBelowBytes(QFile::encodeName(m_source));
                QByteArray difference;
                for (const QByteArray &copy : copies)
                    difference += sources.contains(copy) ? QByteArray() : " extra: " + copy;
                for (const QByteArray &source : sources)
                    difference += copies.contains(source) ? QByteArray() : " missing: " + source;
                QVERIFY2(difference.isEmpty(), difference.constData());
                QCOMPARE(copies, sources);
                if (destinations > 1)
                    QVERIFY(ManifestCheck::check(FsPath::fromText(folder)).allMatch());
            }
            checkEveryNameHoldsAWholeCopy();
        }
        qInfo("%d kills over runs of about %lld ms", killed, duration);
        QVERIFY(killed >= kills);
    }
};

QTEST_GUILESS_MAIN(TestCrashRecovery)
#include "tst_crash_recovery.moc"
