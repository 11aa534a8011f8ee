#pragma once

#include "core/transfer/job_notifier.h"
#include "core/transfer/run_context.h"
#include "core/transfer/space_claims.h"
#include "core/transfer/transfer_hooks.h"
#include "core/transfer/transfer_job.h"

#include <QString>
#include <QStringList>

#include <future>
#include <map>
#include <memory>
#include <thread>

// The threads of the runs: one per running job, each with its run context.
// Used from the engine's thread only; what the runs do reaches the engine
// through the notifier.
class JobRunner
{
public:
    JobRunner(JobNotifier &notifier, TransferHooks hooks, bool keepRecordsFiles);
    ~JobRunner(); // shut down, see shutdown()

    // Starts a run of the job on a thread of its own; it owns the state
    // from now until it has posted its last. `paused`: it holds at its first
    // check point.
    void start(const JobDefinition &definition, const JobState &state, bool paused = false);
    bool isRunning(const QString &id) const { return m_runs.count(id) > 0; }
    bool anyRunning() const { return !m_runs.empty(); }
    QStringList running() const;

    void pause(const QString &id);
    void resume(const QString &id);
    void cancel(const QString &id);

    // The run's thread said it ended: it is joined.
    void ended(const QString &id);
    // Lets go of a run stuck in a read (a dying card): it is told to stop
    // and left to end by itself whenever its read returns; nothing it posts
    // counts any more.
    void abandon(const QString &id);

    // Finds, on a thread of its own, the device each of these sources
    // (job id, source folder) lies on, and posts it through the notifier. A
    // probe stuck on a dying card is left to end by itself.
    void probeSources(const QList<std::pair<QString, QString>> &sources);

    // Stops every run at its next check point without changing its job's
    // status, and waits up to `graceMs` for each; one still stuck in a read
    // is let go of. True when every run ended in time.
    bool shutdown(int graceMs);

private:
    struct Run
    {
        std::shared_ptr<RunContext> context;
        std::thread thread;
        std::future<void> done; // ready once the thread's work has ended
    };

    JobNotifier &m_notifier;
    const TransferHooks m_hooks;
    const bool m_keepRecordsFiles;
    std::map<QString, Run> m_runs;
    const std::shared_ptr<SpaceClaims> m_spaceClaims = std::make_shared<SpaceClaims>();
};
