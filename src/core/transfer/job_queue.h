#pragma once

#include "core/transfer/transfer_job.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The queue's rules, as pure functions over the job list in queue order: no
// threads, no files, so each rule can be tested from a table.
namespace JobQueue {

// How many jobs may run at once, and where their sources are.
struct Limits
{
    // A job holding a run (running, or paused while it runs) counts.
    int runsAtOnce = 1;
    // The device each job's source lies on, where known (0: none, as for a
    // source that is gone: it shares no reader). With several runs at once,
    // jobs reading one device still run one after another in queue order:
    // two jobs on one card would only fight over its reader.
    QHash<QString, std::uint64_t> sourceDevices = {};
};

// The queued jobs to start now, in queue order. With several runs at once a
// job whose device is not known yet waits, unless nothing runs.
QStringList toStart(const QList<TransferJob> &jobs, const Limits &limits = {});

// The active jobs whose source device toStart would need and `limits` does
// not know.
QStringList devicesWanted(const QList<TransferJob> &jobs, const Limits &limits);

// Where a job started "now" goes: behind the jobs that run, so it is the
// next to start; the front when none runs.
int startNowPosition(const QList<TransferJob> &jobs);

// The finished jobs beyond the newest `limit`, which leave the list. Newest
// by the time they ended; jobs from files that predate the end time fall
// back to their id, the time they were made.
QStringList historyBeyond(const QList<TransferJob> &jobs, int limit);

// Whether `job` does the same work as `request`: the same source,
// destinations and rules (paths compared without a trailing separator or
// "." and ".." steps).
bool sameWork(const JobDefinition &job, const AddJobRequest &request);

// The id of a queued, running or paused job that would do the same work as
// `request`; empty when none.
QString sameActiveJob(const QList<TransferJob> &jobs, const AddJobRequest &request);

// The position of job `id`; -1 when it is not in the list.
int indexOf(const QList<TransferJob> &jobs, const QString &id);

} // namespace JobQueue
