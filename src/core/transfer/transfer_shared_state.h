#pragma once

#include "core/transfer/file_record.h"
#include "core/transfer/transfer_job.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

// How urgently a change should reach the state file; a larger value outranks.
enum class SaveRequest { none, throttled, ordinary };

// Thrown at a check point when the engine shuts down: the run stops where it
// is and its job keeps its status, so it resumes at the next start.
struct RunStopped
{
};

// Test hooks, called on the threads that do the file work.
struct TransferHooks
{
    // Once the sizes are known and before the first file is copied.
    std::function<void()> beforeCopying = {};
    // After each chunk is written, with the job's byte count.
    std::function<void(std::int64_t copiedBytes)> afterChunk = {};
    // As a copy's verification starts, with the path being read back.
    std::function<void(const QString &copyPath)> beforeVerify = {};
    // Before every read of a source file (a test can make a read hang here).
    std::function<void()> beforeRead = {};
    // With the bytes each read of a source file brought.
    std::function<void(std::int64_t bytes)> afterSourceRead = {};
    // As a file's records are made: its copies are named and on their medium.
    std::function<void(const QList<FileRecord> &records)> afterFileRecorded = {};
    // As the listing reads the type of each entry of the source (its path
    // below the source): an errno makes that read fail, as on a dying card.
    std::function<std::optional<int>(const QByteArray &relative)> sourceTypeReadError = {};
    // Before every read of a source file (its path below the source): an
    // errno makes that read fail, as on a card with a bad block.
    std::function<std::optional<int>(const QByteArray &relative)> sourceReadError = {};
};

// What the engine's GUI-thread operations and the threads of its runs share.
// It is owned jointly, so a run the engine had to give up on (stuck in a read
// of a dying card) can still wake up safely after the engine is gone. Every
// field except `stopFlag` is guarded by `mutex`, which is never held across
// file work.
struct TransferSharedState
{
    mutable std::mutex mutex;
    // Woken by every pause, resume, cancel, start of the runner and shutdown.
    std::condition_variable requestsChanged;

    QList<TransferJob> jobs;
    QSet<QString> pausedIds;
    QSet<QString> cancelledIds;
    // Runs given up on: they must never touch their job again.
    QSet<QString> abandonedIds;
    // Records of finished files, handed to observers on the GUI thread.
    QHash<QString, QList<FileRecord>> pendingRecords;
    bool runnerActive = false;
    // A runner thread whose generation is older than this one was given up on.
    int runnerGeneration = 0;
    bool runnerRunning = false; // the current generation's thread has not ended
    bool stopping = false;
    // The same as `stopping`, for loops that must not take the lock.
    std::atomic<bool> stopFlag{false};

    // Tells observers about a change from a run's thread; called with `mutex`
    // held. Requests fold together until they are delivered. A no-op once the
    // engine is gone.
    std::function<void(SaveRequest)> announce;
    TransferHooks hooks;
    // Runs append each job's file records to its file in the data folder.
    bool keepRecordsFiles = false;
    // Why the latest append of file records failed; empty once one works.
    QString recordsProblem;

    // The jobs as they are now, in an array of their own: the runs change
    // `jobs` in place, so an observer must never share its array.
    QList<TransferJob> snapshot() const
    {
        QList<TransferJob> copy = jobs;
        copy.detach();
        return copy;
    }

    int indexOf(const QString &id) const
    {
        for (int i = 0; i < jobs.size(); ++i) {
            if (jobs[i].id == id)
                return i;
        }
        return -1;
    }
};
