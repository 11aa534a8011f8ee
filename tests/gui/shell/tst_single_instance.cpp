#include "core/io/app_paths.h"
#include "core/presets/presets_file.h"
#include "core/transfer/transfer_state_file.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <memory>

// The app binary itself, in processes of its own: the guard is between processes.
using namespace TestFiles;

namespace {

const QString appPath = QStringLiteral(TOVANEL_APP_PATH);
const QByteArray handOverLine = "another start handed over its arguments:";
constexpr int startTimeoutMs = 20'000;

// A running app with everything it wrote on stderr so far.
class AppProcess
{
public:
    explicit AppProcess(const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(); // the fixture's folders
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tovanel.instance.info=true;qt.qpa.*=false"));
        m_process.setProcessEnvironment(environment);
        m_process.start(appPath, arguments);
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    bool exitedWith(int code) const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == code;
    }
    QByteArray errors()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }
    // A crash: nothing is cleaned up, the lock file stays.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

qint64 lockHolder(const QString &dataFolder)
{
    qint64 pid = 0;
    QLockFile lock(QDir(dataFolder).filePath(QStringLiteral("tovanel.lock")));
    return lock.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// A source of three clips and a state file holding one queued job that
// copies them with the "rename" rule: a second runner would leave "(1)" copies.
bool queueOneJob(const TestSupport::TempDataFolder &home)
{
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"}) {
        if (!writeFile(home.path(QStringLiteral("card/") + QLatin1String(name)), QByteArray(300'000, name[0])))
            return false;
    }
    const QString state = QStringLiteral(
        R"({"version":3,"savedAt":"2026-01-01T00:00:00.000","jobs":[{"id":"1","source":"%1","destination":"%2",)"
        R"("duplicateAction":"rename","status":"queued"}]})").arg(home.path("card"), home.path("out"));
    return writeFile(home.stateFile(), state.toUtf8());
}

// A job list of `count` finished jobs with long paths: a few MB, so that a
// move of it takes long enough for other starts to come meanwhile.
QByteArray longJobList(int count)
{
    QByteArray jobs;
    for (int i = 0; i < count; ++i) {
        jobs += (i ? "," : "") + QStringLiteral(R"({"id":"%1","source":"/cards/%2","destination":"/archive",)"
                                                 R"("status":"completed"})").arg(i).arg(QString(10'000, QLatin1Char('a' + i % 26))).toUtf8();
    }
    return R"({"version":3,"savedAt":"2026-01-01T00:00:00.000","jobs":[)" + jobs + "]}";
}

TransferStatus jobStatus(const TestSupport::TempDataFolder &home)
{
    const auto loaded = TransferStateFile::read(home.stateFile());
    return loaded.jobs.size() == 1 ? loaded.jobs.first().status : TransferStatus::failed;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOverAndTheFirstKeepsTheQueue_data()
    {
        QTest::addColumn<bool>("firstIsUp");
        QTest::newRow("second start later") << true;
        // Both from the dock at once: either may win, never both.
        QTest::newRow("two starts at once") << false;
    }

    void secondStartHandsOverAndTheFirstKeepsTheQueue()
    {
        QFETCH(bool, firstIsUp);
        TestSupport::TempDataFolder home;
        QVERIFY(queueOneJob(home));

        auto first = std::make_unique<AppProcess>();
        if (firstIsUp)
            QTRY_COMPARE_WITH_TIMEOUT(lockHolder(home.dataFolder()), first->pid(), startTimeoutMs);
        auto second = std::make_unique<AppProcess>(QStringList{"--startup", "from the dock"});
        QTRY_VERIFY_WITH_TIMEOUT(first->exitedWith(0) || second->exitedWith(0), startTimeoutMs);
        if (first->exitedWith(0))
            std::swap(first, second); // `first` is the one that owns the folder
        QVERIFY(first->isRunning());
        QCOMPARE(lockHolder(home.dataFolder()), first->pid());
        QTRY_VERIFY_WITH_TIMEOUT(first->errors().contains(handOverLine), startTimeoutMs);
        if (firstIsUp)
            QVERIFY2(first->errors().contains("from the dock"), first->errors().constData());

        // The owner runs the queued job, once.
        QTRY_COMPARE_WITH_TIMEOUT(jobStatus(home), TransferStatus::completed, startTimeoutMs);
        QCOMPARE(filesBelow(home.path("out")), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        QVERIFY(first->isRunning());
    }

    void tenStartsAtOnceMoveTheOldFolderOnce()
    {
        TestSupport::TempDataFolder home;
        qunsetenv("TOVANEL_DATA_DIR"); // the data folder by the desktop's rule, the old one beside it
        const QString legacy = AppPaths::legacyAppDataDir();
        const QString data = AppPaths::appDataDir();
        const QByteArray records = R"({"path":"A001.MOV","destination":"/archive/A001.MOV","size":4})" "\n";
        QVERIFY(writeFile(legacy + "/presets.json", R"({"selectedPresetId":"a","presets":[{"id":"a","name":"Wedding B-cam"}]})"));
        QVERIFY(writeFile(legacy + "/transfer_state.json", longJobList(400)));
        QVERIFY(writeFile(legacy + "/records/7.jsonl", records));

        std::vector<std::unique_ptr<AppProcess>> starts;
        for (int i = 0; i < 10; ++i)
            starts.push_back(std::make_unique<AppProcess>());
        // One owns the folder; the others end (handed over, or not answered
        // in time on a busy machine: either way they moved nothing).
        const auto ended = [&] {
            return std::count_if(starts.cbegin(), starts.cend(), [](const auto &start) { return start->hasEnded(); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(ended(), 9, 3 * startTimeoutMs);
        const auto owner = std::find_if(starts.cbegin(), starts.cend(), [](const auto &start) { return start->isRunning(); });
        QVERIFY(owner != starts.cend());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(data), (*owner)->pid(), startTimeoutMs);

        // Everything arrived once, whole, and the old folder is gone.
        QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(legacy), qPrintable(filesBelow(legacy).join(", ")), startTimeoutMs);
        const auto presets = PresetsFile::read(data + "/presets.json").presets;
        QVERIFY(presets);
        QVERIFY(std::any_of(presets->cbegin(), presets->cend(), [](const auto &preset) { return preset.name == "Wedding B-cam"; }));
        QCOMPARE(TransferStateFile::read(data + "/transfer_state.json").jobs.size(), 400);
        QCOMPARE(readFile(data + "/records/7.jsonl"), records);
    }

    void staleLockIsTakenOver()
    {
        TestSupport::TempDataFolder home;
        AppProcess crashed;
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(home.dataFolder()), crashed.pid(), startTimeoutMs);
        crashed.crash();
        QVERIFY(QFileInfo::exists(QDir(home.dataFolder()).filePath("tovanel.lock")));
        QVERIFY(queueOneJob(home));

        AppProcess next;
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(home.dataFolder()), next.pid(), startTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(jobStatus(home), TransferStatus::completed, startTimeoutMs);
        QCOMPARE(filesBelow(home.path("out")), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));

        // It answers later starts too.
        AppProcess later;
        QTRY_VERIFY_WITH_TIMEOUT(later.exitedWith(0), startTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(next.errors().contains(handOverLine), startTimeoutMs);
        QVERIFY(next.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
