#include "core/transfer/job_queue.h"

#include "core/transfer/transfer_filters.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace JobQueue {

namespace {

bool holdsRun(const TransferJob &job)
{
    return job.status == TransferStatus::running || job.status == TransferStatus::paused;
}

QString comparablePath(const QString &path)
{
    return QDir::cleanPath(path.trimmed());
}

QStringList comparablePaths(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(comparablePath(path));
    return result;
}

} // namespace

QStringList toStart(const QList<TransferJob> &jobs, const Limits &limits)
{
    QList<const TransferJob *> running;
    for (const TransferJob &job : jobs) {
        if (holdsRun(job))
            running.append(&job);
    }
    QStringList ids;
    const auto full = [&] { return running.size() + ids.size() >= limits.runsAtOnce; };
    if (limits.runsAtOnce <= 1) {
        for (const TransferJob &job : jobs) {
            if (!full() && job.status == TransferStatus::queued)
                ids.append(job.id);
        }
        return ids;
    }
    // Devices read by a run now, or by a job about to start.
    QSet<std::uint64_t> busy;
    bool anyUnknown = false;
    for (const TransferJob *job : running) {
        if (const auto it = limits.sourceDevices.find(job->id); it != limits.sourceDevices.end())
            busy.insert(it.value());
        else
            anyUnknown = true;
    }
    for (const TransferJob &job : jobs) {
        if (full() || anyUnknown)
            break;
        if (job.status != TransferStatus::queued)
            continue;
        const auto it = limits.sourceDevices.find(job.id);
        if (it == limits.sourceDevices.end()) {
            // Where it reads is not known yet: it may start only alone.
            if (running.isEmpty() && ids.isEmpty()) {
                ids.append(job.id);
                anyUnknown = true;
            }
            continue;
        }
        const std::uint64_t device = it.value();
        if (device != 0 && busy.contains(device))
            continue; // its reader is taken: it waits, and so do the later jobs on it
        if (device != 0)
            busy.insert(device);
        ids.append(job.id);
    }
    return ids;
}

QStringList devicesWanted(const QList<TransferJob> &jobs, const Limits &limits)
{
    QStringList ids;
    if (limits.runsAtOnce <= 1)
        return ids;
    for (const TransferJob &job : jobs) {
        if (job.isActive() && !limits.sourceDevices.contains(job.id))
            ids.append(job.id);
    }
    return ids;
}

int startNowPosition(const QList<TransferJob> &jobs)
{
    int position = 0;
    for (int i = 0; i < jobs.size(); ++i) {
        if (holdsRun(jobs.at(i)))
            position = i + 1;
    }
    return position;
}

QStringList historyBeyond(const QList<TransferJob> &jobs, int limit)
{
    QList<const TransferJob *> finished;
    for (const TransferJob &job : jobs) {
        if (job.isHistory())
            finished.append(&job);
    }
    if (finished.size() <= limit)
        return {};
    const auto endedAt = [](const TransferJob *job) {
        return job->finishedAt > 0 ? job->finishedAt : job->id.toLongLong();
    };
    // Jobs that ended in the same millisecond: the one made later is newer.
    std::sort(finished.begin(), finished.end(), [&](const TransferJob *a, const TransferJob *b) {
        return std::pair(endedAt(a), a->id.toLongLong()) > std::pair(endedAt(b), b->id.toLongLong());
    });
    QStringList dropped;
    for (qsizetype i = limit; i < finished.size(); ++i)
        dropped.append(finished[i]->id);
    return dropped;
}

bool sameWork(const JobDefinition &job, const AddJobRequest &request)
{
    return comparablePath(job.source) == comparablePath(request.source)
        && comparablePaths(job.destinations())
               == comparablePaths(QStringList{request.destination} + request.backupDestinations)
        && job.duplicateAction == request.duplicateAction && job.sortMode == request.sortMode
        && job.includeExtensions == TransferFilters::normalizeExts(request.includeExtensions)
        && job.excludeFolders == TransferFilters::normalizeFolders(request.excludeFolders);
}

QString sameActiveJob(const QList<TransferJob> &jobs, const AddJobRequest &request)
{
    for (const TransferJob &job : jobs) {
        if (job.isActive() && sameWork(job, request))
            return job.id;
    }
    return {};
}

int indexOf(const QList<TransferJob> &jobs, const QString &id)
{
    for (int i = 0; i < jobs.size(); ++i) {
        if (jobs.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace JobQueue
