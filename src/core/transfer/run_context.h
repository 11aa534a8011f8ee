#pragma once

#include "core/transfer/progress_account.h"
#include "core/transfer/run_stop.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// What one run and the engine share: the cancel token, the pause gate and the
// run's progress account. The engine asks from its thread; the run's threads
// (its own, the side copier, the finishing threads) meet the requests at
// their check points. A held thread waits on a condition variable, so a
// resume, a cancel or a shutdown wakes it at once.
class RunContext
{
public:
    // The engine's requests.
    void requestPause();
    void requestResume();
    void requestCancel();
    void requestShutdown();
    // The engine gave up on the run: it must stop touching its job.
    void abandon();

    bool pauseRequested() const { return m_pauseFlag.load(std::memory_order_acquire); }
    bool stopRequested() const { return m_stopFlag.load(std::memory_order_acquire); }

    // A check point: holds while paused, throws RunStop once a stop was
    // asked (a shutdown outranks a cancel, giving up outranks both).
    void checkPoint();
    // The same for parts that stop by returning: false once a stop was asked.
    // `beforeHold` is called on this thread, without the lock, before it
    // holds for a pause (to finish what it has under way first).
    bool keepGoing(const std::function<void()> &beforeHold = {});
    // Throws the RunStop for the stop asked; a part that stopped by itself
    // without one counts as cancelled.
    [[noreturn]] void stopNow() const;

    // Told on the holding thread, without the lock, when a hold for a pause
    // begins (true) and when it ends (false), once per hold whatever the
    // number of threads held: the run publishes its job's status then.
    void setHoldObserver(std::function<void(bool held)> observer);

    ProgressAccount &progress() { return m_progress; }
    const ProgressAccount &progress() const { return m_progress; }

private:
    void requestStop(RunStop::Reason reason);
    void tellHold(bool held);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false; // guarded by m_mutex, as are the next two
    std::optional<RunStop::Reason> m_stop;
    bool m_holdTold = false; // a hold began and was told, its end not yet
    std::atomic<bool> m_pauseFlag{false};
    std::atomic<bool> m_stopFlag{false};
    std::function<void(bool)> m_holdObserver; // set before the run's threads start
    ProgressAccount m_progress;
};
