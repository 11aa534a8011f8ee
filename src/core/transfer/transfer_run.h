#pragma once

#include "core/transfer/transfer_job.h"
#include "core/transfer/progress_meter.h"
#include "core/transfer/transfer_shared_state.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

// Thrown at a check point when the engine shuts down: the run stops where it
// is and its job keeps its status, so it resumes at the next start.
struct RunStopped
{
};

// One run of one job on the runner thread: scan, size pass, priming, copy loop
// and completion. Every change to the job is made under the shared lock and
// announced; file work happens with the lock released.
class TransferRun
{
public:
    TransferRun(TransferSharedState &shared, const QString &jobId);

    // Returns when the job ended (completed, failed or cancelled); throws
    // RunStopped when the engine shuts down meanwhile.
    void execute();

private:
    using Lock = std::unique_lock<std::mutex>;

    // All of these expect the lock held.
    TransferJob &job();
    bool cancelRequested();
    void endCancelled(bool forceTick);
    void endFailed(const QString &message, bool forceTick);
    void end(TransferStatus status, const QString &phase, const QString &message, bool forceTick);
    void waitIfPaused(Lock &lock);
    void tick(bool force);
    void countFile(const QString &source);
    std::int64_t lockedCopiedBytes(); // takes the lock itself; test hook only

    bool scan(QStringList &files);
    bool sizePass(const QStringList &files);
    void primeResumeProgress(const QStringList &files);
    // Bytes already at the file's destination; counts complete copies.
    std::int64_t primedBytesOf(const QString &source, QSet<QString> &counted, std::int64_t &count) const;
    bool copyLoop(const QStringList &files);
    // False when the run ends with this file.
    bool processFile(const QString &source);
    bool processFileGuarded(const QString &source);
    // A check point between steps: cancel check, then a pause point.
    bool checkPoint(bool forceTickOnCancel);
    bool copyWithProgress(const QString &source, const QString &destination, std::int64_t offset);
    bool verifyCopy(const QString &destination, const QString &source);

    TransferSharedState &m_shared;
    const QString m_id;
    TransferJob m_fixed; // the fields that never change after creation
    bool m_resumedRun = false; // the job had made progress before this run
    int m_indexHint = -1;
    ProgressMeter m_meter;
    QElapsedTimer m_stopwatch;
};
