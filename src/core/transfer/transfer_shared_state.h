#pragma once

#include "core/transfer/transfer_job.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// How urgently a change should reach the state file; a larger value outranks.
enum class SaveRequest { none, throttled, ordinary };

// What the engine's GUI-thread operations and its runner thread share. Every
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
    QHash<QString, QSet<QString>> countedSets; // source paths counted in copiedFiles
    bool runnerActive = false;
    bool stopping = false;
    // The same as `stopping`, for loops that must not take the lock.
    std::atomic<bool> stopFlag{false};

    // Tells observers about a change from the runner thread; called with
    // `mutex` held. Requests fold together until they are delivered.
    std::function<void(SaveRequest)> announce;
    // Test hook: called with the lock released after each chunk is written.
    std::function<void(std::int64_t copiedBytes)> afterChunk;
    std::function<void()> beforeVerify;

    int indexOf(const QString &id) const
    {
        for (int i = 0; i < jobs.size(); ++i) {
            if (jobs[i].id == id)
                return i;
        }
        return -1;
    }
};
