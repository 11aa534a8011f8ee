#include "core/transfer/transfer_engine.h"

#include "core/transfer/error_wording.h"
#include "core/transfer/job_queue.h"
#include "core/transfer/transfer_log.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>

namespace {

// A copy keeps a temporary file open per destination until it is flushed and
// named; the soft limit of 1024 descriptors is raised to what the system allows.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

TransferEngine::TransferEngine(QObject *parent)
    : TransferEngine(Options{}, parent)
{
}

TransferEngine::TransferEngine(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_notifier([this](JobNotifier::Delivery delivery) { takeDelivery(std::move(delivery)); })
    , m_store(options.persistState, [this] { return m_jobs; })
    , m_runner(m_notifier, options.hooks, options.persistState)
{
    raiseOpenFileLimit();
    connect(&m_store, &JobStore::written, this, &TransferEngine::onWritten);
    connect(&m_store, &JobStore::problemChanged, this, &TransferEngine::changed);
    // Read on a thread of its own so construction never waits on the disk;
    // until the list arrives nothing is saved, so the file is never
    // overwritten before it has been read.
    m_store.load([this](JobStore::Loaded loaded) { applyLoaded(std::move(loaded)); });
}

TransferEngine::~TransferEngine()
{
    shutdown();
}

std::optional<TransferJob> TransferEngine::job(const QString &id) const
{
    const int index = JobQueue::indexOf(m_jobs, id);
    return index < 0 ? std::nullopt : std::optional(m_jobs.at(index));
}

TransferJob *TransferEngine::find(const QString &id)
{
    const int index = JobQueue::indexOf(m_jobs, id);
    return index < 0 ? nullptr : &m_jobs[index];
}

bool TransferEngine::defaultVerifyCopies() const { return m_defaultVerifyCopies; }

void TransferEngine::setDefaultVerifyCopies(bool verify) { m_defaultVerifyCopies = verify; }

void TransferEngine::setSeveralAtOnce(bool on, int limit)
{
    m_runsAtOnce = on ? std::max(1, limit) : 1;
    startWhatCanStart();
}

void TransferEngine::pauseAll()
{
    // A waiting job is held too, so the next in line does not start instead.
    for (const TransferJob &job : jobs()) {
        if (job.status == TransferStatus::running || job.status == TransferStatus::queued)
            pauseJob(job.id);
    }
}

void TransferEngine::resumeAll()
{
    for (const TransferJob &job : jobs()) {
        if (job.isActive())
            resumeJob(job.id);
    }
}

void TransferEngine::applyLoaded(JobStore::Loaded loaded)
{
    if (m_shutDown)
        return;
    // Jobs added before the file was read stay, behind the stored ones; a
    // stored job that repeats one of their ids gives way.
    QList<TransferJob> jobs;
    for (const TransferJob &stored : std::as_const(loaded.jobs)) {
        if (JobQueue::indexOf(m_jobs, stored.id) < 0)
            jobs.append(stored);
    }
    const bool addedBeforeLoad = !m_jobs.isEmpty();
    jobs.append(m_jobs);
    m_jobs = jobs;
    const bool trimmed = trimHistory();
    m_damagedStateFile = loaded.damaged;
    // A damaged file that could not be kept aside is never written over.
    if (m_damagedStateFile && !m_damagedStateFile->succeeded())
        m_store.refuseWrites();
    m_loaded = true;
    QStringList ids;
    for (const TransferJob &job : std::as_const(m_jobs))
        ids.append(job.id);
    emit jobsUpdated(ids);
    emit changed();
    // Jobs made before the file was read were not saved then, and jobs past
    // the history limit must leave the file; save now.
    if (addedBeforeLoad || trimmed)
        m_store.scheduleSave(false);
    const bool anyQueued = std::any_of(loaded.jobs.cbegin(), loaded.jobs.cend(), [](const TransferJob &job) {
        return job.status == TransferStatus::queued;
    });
    if (loaded.usable && anyQueued) {
        m_startWhenSaved = true;
        m_store.saveNow();
    }
}

void TransferEngine::onWritten(bool ok)
{
    const bool startNow = m_startWhenSaved && ok;
    m_startWhenSaved = false;
    if (startNow)
        runQueue();
}

QString TransferEngine::addJob(const AddJobRequest &request)
{
    return addJobs({request}).value(0);
}

QStringList TransferEngine::addJobs(const QList<AddJobRequest> &requests)
{
    QList<TransferJob> jobs;
    for (const AddJobRequest &request : requests)
        jobs.append(TransferJob(JobDefinition::fromRequest(request, m_defaultVerifyCopies), JobState()));
    return jobs.isEmpty() ? QStringList() : enqueue(jobs, requests.first().startNow);
}

QStringList TransferEngine::enqueue(QList<TransferJob> jobs, bool startNow)
{
    QStringList ids;
    const int nextInLine = JobQueue::startNowPosition(m_jobs);
    for (TransferJob &job : jobs) {
        // Ids come from the clock; two jobs made within one millisecond (or
        // a clock set back) take the next free number so ids stay unique.
        qint64 ms = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastIdMs + 1);
        while (JobQueue::indexOf(m_jobs, QString::number(ms)) >= 0)
            ++ms;
        m_lastIdMs = ms;
        job.id = QString::number(ms);
        ids.append(job.id);
        if (startNow)
            m_jobs.insert(nextInLine + int(ids.size()) - 1, job);
        else
            m_jobs.append(job);
    }
    announce(ids);
    // A job added while the queue stands waits for Start.
    if (startNow || m_queueRunning)
        runQueue();
    return ids;
}

QString TransferEngine::sameActiveJob(const AddJobRequest &request) const
{
    return JobQueue::sameActiveJob(m_jobs, request);
}

QString TransferEngine::retryJob(const QString &id)
{
    const std::optional<TransferJob> original = job(id);
    if (!original || (original->status != TransferStatus::failed && original->status != TransferStatus::cancelled))
        return {};
    // The retry keeps all of the original's settings, its verification too;
    // a retried part of a card's import still belongs to that import.
    AddJobRequest request = original->request();
    request.startNow = true;
    if (!sameActiveJob(request).isEmpty())
        return {};
    return addJob(request);
}

void TransferEngine::startJob(const QString &id)
{
    TransferJob *job = find(id);
    if (!job || job->isHistory())
        return;
    if (m_runner.isRunning(id)) {
        resumeJob(id);
        return;
    }
    m_pauseWhenStarted.remove(id);
    TransferJob moved = *job;
    m_jobs.removeAt(JobQueue::indexOf(m_jobs, id));
    moved.status = TransferStatus::queued;
    moved.phase = JobPhase::queued;
    m_jobs.insert(JobQueue::startNowPosition(m_jobs), moved);
    announce({id});
    runQueue();
}

void TransferEngine::pauseJob(const QString &id)
{
    TransferJob *job = find(id);
    if (!job || !job->isActive())
        return;
    if (!m_runner.isRunning(id)) {
        // A queued job keeps its status; its run holds at its first check point.
        if (job->status == TransferStatus::queued)
            m_pauseWhenStarted.insert(id);
        return;
    }
    if (job->status != TransferStatus::running)
        return;
    m_runner.pause(id);
    // Shown at once; the run says so too from its next check point on.
    job->status = TransferStatus::paused;
    job->phase = JobPhase::paused;
    announce({id});
}

void TransferEngine::resumeJob(const QString &id)
{
    TransferJob *job = find(id);
    if (!job)
        return;
    m_pauseWhenStarted.remove(id);
    if (m_runner.isRunning(id)) {
        m_runner.resume(id);
        return;
    }
    if (job->status == TransferStatus::paused) {
        job->status = TransferStatus::queued;
        job->phase = JobPhase::queued;
        announce({id});
    }
    runQueue();
}

void TransferEngine::cancelJob(const QString &id)
{
    TransferJob *job = find(id);
    if (!job || !job->isActive())
        return;
    m_pauseWhenStarted.remove(id);
    if (m_runner.isRunning(id)) {
        m_runner.cancel(id);
        QTimer::singleShot(m_options.stuckRunGraceMs, this, [this, id] { giveUpIfStillRunning(id); });
        // A held run has nothing more to tell: its job ends now, and the
        // run's own end changes nothing.
        if (job->status != TransferStatus::paused)
            return;
    }
    endCancelled(*job);
    QStringList updated{id};
    emit jobFinished(id, TransferStatus::cancelled);
    trimHistory();
    announce(updated);
}

void TransferEngine::endCancelled(TransferJob &job)
{
    job.status = TransferStatus::cancelled;
    job.phase = JobPhase::cancelled;
    job.error = ErrorWording::cancelled();
    job.errorMessage = job.error.text();
    job.currentFile.clear();
    job.finishedAt = QDateTime::currentMSecsSinceEpoch();
}

void TransferEngine::giveUpIfStillRunning(const QString &id)
{
    if (m_shutDown || !m_runner.isRunning(id))
        return;
    qCWarning(lcTransfer).noquote() << "The run of job" << id << "did not stop after a cancel; giving it up";
    m_runner.abandon(id);
    TransferJob *job = find(id);
    if (!job || job->isHistory()) {
        runQueue();
        return;
    }
    endCancelled(*job);
    emit jobFinished(id, TransferStatus::cancelled);
    trimHistory();
    announce({id});
    runQueue();
}

void TransferEngine::clearHistory()
{
    QStringList gone;
    for (const TransferJob &job : std::as_const(m_jobs)) {
        if (job.isHistory())
            gone.append(job.id);
    }
    m_jobs.removeIf([](const TransferJob &job) { return job.isHistory(); });
    m_store.forgetRecords(gone);
    announce({});
}

void TransferEngine::removeJob(const QString &id)
{
    const int index = JobQueue::indexOf(m_jobs, id);
    if (index < 0 || !m_jobs.at(index).isHistory())
        return;
    m_jobs.removeAt(index);
    m_store.forgetRecords({id});
    announce({});
}

bool TransferEngine::trimHistory()
{
    const QStringList dropped = JobQueue::historyBeyond(m_jobs, historyLimit);
    if (dropped.isEmpty())
        return false;
    const QSet<QString> gone(dropped.cbegin(), dropped.cend());
    m_jobs.removeIf([&](const TransferJob &job) { return gone.contains(job.id); });
    m_store.forgetRecords(dropped);
    return true;
}

void TransferEngine::runQueue()
{
    m_queueRunning = true;
    startWhatCanStart();
}

void TransferEngine::startWhatCanStart()
{
    if (m_shutDown || !m_queueRunning)
        return;
    // Only the active jobs' sources matter.
    m_sourceDevices.removeIf([this](const auto &entry) {
        const TransferJob *job = find(entry.key());
        return !job || job->isHistory();
    });
    const JobQueue::Limits limits{.runsAtOnce = m_runsAtOnce, .sourceDevices = m_sourceDevices};
    QList<std::pair<QString, QString>> probes;
    for (const QString &id : JobQueue::devicesWanted(m_jobs, limits)) {
        if (!m_probing.contains(id)) {
            m_probing.insert(id);
            probes.append({id, find(id)->source});
        }
    }
    if (!probes.isEmpty())
        m_runner.probeSources(probes);
    QStringList started;
    for (const QString &id : JobQueue::toStart(m_jobs, limits)) {
        TransferJob *job = find(id);
        // Shown running at once; the run takes its state from here.
        job->status = TransferStatus::running;
        job->phase = JobPhase::scanning;
        m_runner.start(job->definition(), job->state(), m_pauseWhenStarted.remove(id));
        started.append(id);
    }
    if (!started.isEmpty())
        announce(started);
    // The queue stands again once it has nothing left to run.
    const bool anyQueued = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                                       [](const TransferJob &job) { return job.status == TransferStatus::queued; });
    if (!anyQueued && !m_runner.anyRunning())
        m_queueRunning = false;
}

void TransferEngine::setState(const QString &id, const JobState &state, QStringList &updated)
{
    TransferJob *job = find(id);
    // A job that has ended stays ended (a held run cancelled by the engine).
    if (!job || job->isHistory())
        return;
    const bool released = job->sourceReleasedAt == 0 && state.sourceReleasedAt > 0;
    job->state() = state;
    updated.append(id);
    if (released && !m_shutDown)
        emit sourceReleased(id);
    if (job->isHistory() && !m_shutDown)
        emit jobFinished(id, job->status);
}

void TransferEngine::takeDelivery(JobNotifier::Delivery delivery)
{
    QStringList updated;
    for (const QString &id : std::as_const(delivery.order))
        setState(id, delivery.states.value(id), updated);
    if (delivery.recordsProblem)
        m_recordsProblem = *delivery.recordsProblem;
    for (auto it = delivery.sourceDevices.cbegin(); it != delivery.sourceDevices.cend(); ++it) {
        m_probing.remove(it.key());
        m_sourceDevices.insert(it.key(), it.value());
    }
    for (const QString &id : std::as_const(delivery.runsEnded))
        m_runner.ended(id);
    // A run that just ended may have pushed the history past its limit.
    const bool trimmed = trimHistory();
    if (m_loaded && (trimmed || delivery.save != SaveRequest::none))
        m_store.scheduleSave(!trimmed && delivery.save == SaveRequest::throttled);
    if (m_shutDown)
        return; // taken in for the last save; the observers are going
    for (auto it = delivery.records.cbegin(); it != delivery.records.cend(); ++it)
        emit filesRecorded(it.key(), it.value());
    if (!updated.isEmpty() || trimmed || delivery.save != SaveRequest::none) {
        updated.removeDuplicates();
        emit jobsUpdated(updated);
        emit changed();
    }
    if (!delivery.runsEnded.isEmpty() || !delivery.sourceDevices.isEmpty())
        startWhatCanStart();
}

void TransferEngine::announce(const QStringList &ids, bool throttledSave)
{
    emit jobsUpdated(ids);
    emit changed();
    if (m_loaded && !m_shutDown)
        m_store.scheduleSave(throttledSave);
}

void TransferEngine::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // A run stuck in a read (a dying card) is left behind after the grace
    // time; its job keeps its status and resumes at the next start.
    m_runner.shutdown(m_options.stuckRunGraceMs);
    // What the runs posted last is taken in, then nothing more.
    m_notifier.deliverNow();
    m_notifier.close();
    // A save still waiting for its timer is written now, before the
    // application ends.
    if (m_loaded)
        m_store.flush();
}
