#include "core/transfer/run_context.h"

namespace {

// Which stop counts when several were asked.
int rank(RunStop::Reason reason)
{
    switch (reason) {
    case RunStop::Reason::cancelled: return 1;
    case RunStop::Reason::shuttingDown: return 2;
    case RunStop::Reason::abandoned: return 3;
    case RunStop::Reason::failed: return 0;
    }
    return 0;
}

} // namespace

void RunContext::requestPause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
    m_pauseFlag.store(true, std::memory_order_release);
}

void RunContext::requestResume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
        m_pauseFlag.store(false, std::memory_order_release);
    }
    m_changed.notify_all();
}

void RunContext::requestCancel()
{
    requestStop(RunStop::Reason::cancelled);
}

void RunContext::requestShutdown()
{
    requestStop(RunStop::Reason::shuttingDown);
}

void RunContext::abandon()
{
    requestStop(RunStop::Reason::abandoned);
}

void RunContext::requestStop(RunStop::Reason reason)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop || rank(reason) > rank(*m_stop))
            m_stop = reason;
        m_stopFlag.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void RunContext::setHoldObserver(std::function<void(bool)> observer)
{
    m_holdObserver = std::move(observer);
}

void RunContext::tellHold(bool held)
{
    if (m_holdObserver)
        m_holdObserver(held);
}

bool RunContext::keepGoing(const std::function<void()> &beforeHold)
{
    if (!m_pauseFlag.load(std::memory_order_acquire))
        return !m_stopFlag.load(std::memory_order_acquire);
    if (beforeHold && !m_stopFlag.load(std::memory_order_acquire))
        beforeHold();
    std::unique_lock lock(m_mutex);
    if (m_paused && !m_stop && !m_holdTold) {
        m_holdTold = true;
        lock.unlock();
        tellHold(true);
        lock.lock();
    }
    m_changed.wait(lock, [this] { return !m_paused || m_stop; });
    if (m_stop)
        return false;
    if (m_holdTold) {
        m_holdTold = false;
        lock.unlock();
        tellHold(false);
    }
    return true;
}

void RunContext::checkPoint()
{
    if (!keepGoing())
        stopNow();
}

void RunContext::stopNow() const
{
    RunStop::Reason reason = RunStop::Reason::cancelled;
    {
        std::lock_guard lock(m_mutex);
        reason = m_stop.value_or(reason);
    }
    throw RunStop{reason};
}
