#include "core/transfer/job_runner.h"

#include "core/io/file_ops.h"
#include "core/transfer/transfer_log.h"
#include "core/transfer/transfer_run.h"

#include <chrono>

JobRunner::JobRunner(JobNotifier &notifier, TransferHooks hooks, bool keepRecordsFiles)
    : m_notifier(notifier)
    , m_hooks(std::move(hooks))
    , m_keepRecordsFiles(keepRecordsFiles)
{
}

JobRunner::~JobRunner()
{
    shutdown(0);
}

void JobRunner::start(const JobDefinition &definition, const JobState &state, bool paused)
{
    auto context = std::make_shared<RunContext>();
    if (paused)
        context->requestPause();
    std::promise<void> done;
    Run run{.context = context, .thread = {}, .done = done.get_future()};
    TransferRun::Setup setup{.definition = definition,
                             .state = state,
                             .context = context,
                             .poster = m_notifier.posterFor(definition.id),
                             .hooks = m_hooks,
                             .keepRecordsFiles = m_keepRecordsFiles,
                             .spaceClaims = m_spaceClaims};
    run.thread = std::thread([setup = std::move(setup), done = std::move(done)]() mutable {
        const JobNotifier::Poster poster = setup.poster;
        TransferRun(std::move(setup)).execute();
        done.set_value();
        poster.ended();
    });
    m_runs.emplace(definition.id, std::move(run));
}

QStringList JobRunner::running() const
{
    QStringList ids;
    for (const auto &[id, run] : m_runs)
        ids.append(id);
    return ids;
}

void JobRunner::pause(const QString &id)
{
    if (const auto it = m_runs.find(id); it != m_runs.end())
        it->second.context->requestPause();
}

void JobRunner::resume(const QString &id)
{
    if (const auto it = m_runs.find(id); it != m_runs.end())
        it->second.context->requestResume();
}

void JobRunner::cancel(const QString &id)
{
    if (const auto it = m_runs.find(id); it != m_runs.end())
        it->second.context->requestCancel();
}

void JobRunner::ended(const QString &id)
{
    const auto it = m_runs.find(id);
    if (it == m_runs.end())
        return;
    if (it->second.thread.joinable())
        it->second.thread.join();
    m_runs.erase(it);
}

void JobRunner::abandon(const QString &id)
{
    const auto it = m_runs.find(id);
    if (it == m_runs.end())
        return;
    m_notifier.ignore(id);
    it->second.context->abandon();
    if (it->second.thread.joinable())
        it->second.thread.detach();
    m_runs.erase(it);
}

void JobRunner::probeSources(const QList<std::pair<QString, QString>> &sources)
{
    std::thread([sources, post = m_notifier.devicePoster()] {
        QHash<QString, std::uint64_t> devices;
        for (const auto &[id, source] : sources) {
            const auto stat = FileOps::statPath(FsPath::fromText(source));
            devices.insert(id, stat ? stat->device : 0);
        }
        post(devices);
    }).detach();
}

bool JobRunner::shutdown(int graceMs)
{
    for (auto &[id, run] : m_runs)
        run.context->requestShutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    bool allEnded = true;
    for (auto it = m_runs.begin(); it != m_runs.end(); it = m_runs.erase(it)) {
        Run &run = it->second;
        if (run.done.wait_until(deadline) == std::future_status::ready) {
            run.thread.join();
            continue;
        }
        // Left behind; its job keeps its status and resumes at the next start.
        qCWarning(lcTransfer) << "A run did not stop in time; leaving it behind";
        allEnded = false;
        m_notifier.ignore(it->first);
        run.context->abandon();
        run.thread.detach();
    }
    return allEnded;
}
