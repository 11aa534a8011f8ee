#include "core/transfer/transfer_state_file.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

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
