/*
 * Keeps the transfer jobs in one list whose order is the queue order. Callers name a job by its
 * id; indexOf() turns that into a position, which holds only until the list next changes. Status
 * and phase are set as a pair, and each change to the list ends in notifyAndSave(), which emits
 * changed(). Pause and cancel also note the id in a set, whether or not the list has such a job.
 */
#include "services/transfer_engine.h"

#include <QDateTime>

// Queue operations only; runs are not executed yet.

TransferEngine::TransferEngine(QObject *parent)
    : TransferEngine(Options{}, parent)
{
}

TransferEngine::TransferEngine(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

TransferEngine::~TransferEngine()
{
    shutdown();
}

QList<TransferJob> TransferEngine::jobs() const { return m_jobs; }

bool TransferEngine::defaultVerifyCopies() const { return m_defaultVerifyCopies; }

void TransferEngine::setDefaultVerifyCopies(bool verify) { m_defaultVerifyCopies = verify; }

int TransferEngine::indexOf(const QString &id) const
{
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].id == id)
            return i;
    }
    return -1;
}

// The place right behind the running job, or the front when none runs: with the job at index 0
// running, it gives 1.
int TransferEngine::nextInLinePosition() const
{
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].status == TransferStatus::running)
            return i + 1;
    }
    return 0;
}

QString TransferEngine::addJob(const AddJobRequest &request)
{
    TransferJob job;
    job.id = QString::number(QDateTime::currentMSecsSinceEpoch());
    job.source = request.source;
    job.destination = request.destination;
    job.duplicateAction = request.duplicateAction;
    job.sortMode = request.sortMode;
    job.includeExtensions = request.includeExtensions;
    job.excludeFolders = request.excludeFolders;
    // Taken when the job is added, so a later change of the default leaves jobs already in the
    // list alone.
    job.verifyCopies = m_defaultVerifyCopies;
    if (request.startNow)
        m_jobs.insert(nextInLinePosition(), job);
    else
        m_jobs.append(job);
    notifyAndSave();
    return job.id;
}

void TransferEngine::startJob(const QString &id)
{
    const int index = indexOf(id);
    // Unknown ids give -1 and are ignored, as are jobs that count as history.
    if (index < 0 || m_jobs[index].isHistory())
        return;
    // Taken out before the new position is computed, so that position fits the shortened list.
    // With A running and B and C waiting, starting C takes it from index 2 and inserts it at 1,
    // giving A, C, B.
    TransferJob job = m_jobs.takeAt(index);
    job.status = TransferStatus::queued;
    job.phase = Phase::queued;
    m_jobs.insert(nextInLinePosition(), job);
    // An earlier pause or cancel request must not outlast the new start.
    m_pausedIds.remove(id);
    m_cancelledIds.remove(id);
    notifyAndSave();
    ensureRunner();
}

void TransferEngine::pauseJob(const QString &id)
{
    m_pausedIds.insert(id);
    const int index = indexOf(id);
    // Only a running job changes status here; a queued one keeps its status and its place.
    if (index >= 0 && m_jobs[index].status == TransferStatus::running) {
        m_jobs[index].status = TransferStatus::paused;
        m_jobs[index].phase = Phase::paused;
        notifyAndSave();
    }
}

void TransferEngine::resumeJob(const QString &id)
{
    m_pausedIds.remove(id);
    const int index = indexOf(id);
    if (index >= 0 && m_jobs[index].status == TransferStatus::paused && !m_runnerActive) {
        m_jobs[index].status = TransferStatus::queued;
        m_jobs[index].phase = Phase::queued;
        notifyAndSave();
    }
    ensureRunner();
}

void TransferEngine::cancelJob(const QString &id)
{
    m_cancelledIds.insert(id);
    const int index = indexOf(id);
    // Only a waiting or paused job is closed at once; for a running one the id is just noted.
    if (index >= 0
        && (m_jobs[index].status == TransferStatus::queued || m_jobs[index].status == TransferStatus::paused)) {
        m_jobs[index].status = TransferStatus::cancelled;
        m_jobs[index].phase = Phase::cancelled;
        m_jobs[index].errorMessage = QStringLiteral("Cancelled");
        notifyAndSave();
    }
}

void TransferEngine::clearHistory()
{
    // Keeps the order of the remaining jobs, and observers are told even when nothing was removed.
    m_jobs.removeIf([](const TransferJob &job) { return job.isHistory(); });
    notifyAndSave();
}

void TransferEngine::shutdown() {}

void TransferEngine::notifyAndSave(bool)
{
    emit changed();
}

void TransferEngine::ensureRunner() {}
