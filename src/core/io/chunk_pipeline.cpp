#include "core/io/chunk_pipeline.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

// Mapped, not allocated, from this size: the allocator would keep blocks this
// large for later, one pile per thread. Below it the allocator's: a file's
// read-back makes a pipeline of one small buffer, and unmapping it would stop
// every core running one of our threads to flush its address cache, once a
// file (a tenth of a small-file copy's time).
constexpr std::int64_t mappedFrom = 1024 * 1024;

} // namespace

char *ChunkPipeline::allocate(std::int64_t size)
{
    if (size < mappedFrom)
        return static_cast<char *>(::operator new(static_cast<std::size_t>(size), std::align_val_t{alignment}));
    void *data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char *>(data);
}

void ChunkPipeline::Release::operator()(char *data) const
{
    if (size < mappedFrom)
        ::operator delete(data, std::align_val_t{alignment});
    else
        ::munmap(data, static_cast<std::size_t>(size));
}

ChunkPipeline::ChunkPipeline(std::size_t buffers, std::int64_t bufferSize)
    : m_bufferSize(bufferSize)
    , m_buffers(std::max<std::size_t>(1, buffers))
{
    for (std::size_t i = 0; i < m_buffers.size(); ++i)
        m_free.push_back(i);
}

ChunkPipeline::~ChunkPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        for (const auto &lane : m_lanes)
            lane->wake.notify_all();
    }
    for (const auto &lane : m_lanes)
        lane->thread.join();
}

void ChunkPipeline::begin(std::vector<Lane> lanes, bool threaded)
{
    std::lock_guard lock(m_mutex);
    m_failure = nullptr;
    m_inlineLanes.clear();
    m_activeLanes = 0;
    if (!threaded) {
        m_inlineLanes = std::move(lanes);
        return;
    }
    while (m_lanes.size() < lanes.size()) {
        auto lane = std::make_unique<LaneThread>();
        LaneThread *raw = lane.get();
        lane->thread = std::thread([this, raw] { laneLoop(*raw); });
        m_lanes.push_back(std::move(lane));
    }
    for (std::size_t i = 0; i < lanes.size(); ++i)
        m_lanes[i]->work = std::move(lanes[i]);
    m_activeLanes = lanes.size();
}

char *ChunkPipeline::take()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return m_failure || !m_free.empty(); });
    if (m_failure)
        return nullptr;
    const std::size_t index = m_free.front();
    m_free.pop_front();
    Buffer &buffer = m_buffers[index];
    if (!buffer.data) {
        try {
            buffer.data = std::unique_ptr<char, Release>(allocate(m_bufferSize), Release{m_bufferSize});
        } catch (const std::bad_alloc &) {
            m_free.push_front(index);
            throw;
        }
    }
    m_taken = index;
    m_holdsTaken = true;
    return buffer.data.get();
}

void ChunkPipeline::submit(std::int64_t position, std::int64_t size)
{
    std::unique_lock lock(m_mutex);
    if (!m_holdsTaken)
        return;
    m_holdsTaken = false;
    Buffer &buffer = m_buffers[m_taken];
    buffer.chunk = {buffer.data.get(), position, size};
    if (size <= 0 || (m_activeLanes == 0 && m_inlineLanes.empty())) {
        m_free.push_front(m_taken);
        return;
    }
    if (m_activeLanes == 0) {
        // Run on this thread; the buffer is the reader's throughout.
        lock.unlock();
        runInline(position, size);
        lock.lock();
        m_free.push_front(m_taken); // the same buffer again for the next block
        return;
    }
    buffer.lanesHolding = m_activeLanes;
    for (std::size_t i = 0; i < m_activeLanes; ++i) {
        m_lanes[i]->queue.push_back(m_taken);
        m_lanes[i]->wake.notify_one();
    }
}

void ChunkPipeline::runInline(std::int64_t position, std::int64_t size)
{
    const Chunk chunk{m_buffers[m_taken].data.get(), position, size};
    try {
        for (const Lane &lane : m_inlineLanes)
            lane(chunk);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
}

void ChunkPipeline::settle()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return m_free.size() + (m_holdsTaken ? 1 : 0) == m_buffers.size(); });
}

std::exception_ptr ChunkPipeline::drain()
{
    std::unique_lock lock(m_mutex);
    if (m_holdsTaken) {
        m_holdsTaken = false;
        m_free.push_back(m_taken);
    }
    m_returned.wait(lock, [this] { return m_free.size() == m_buffers.size(); });
    // The lanes hold nothing now: what they captured for this stream goes.
    for (std::size_t i = 0; i < m_activeLanes; ++i)
        m_lanes[i]->work = nullptr;
    m_activeLanes = 0;
    m_inlineLanes.clear();
    return std::exchange(m_failure, nullptr);
}

void ChunkPipeline::release(std::size_t buffer)
{
    if (--m_buffers[buffer].lanesHolding == 0) {
        m_free.push_front(buffer); // taken next, while still in the cache
        m_returned.notify_all();
    }
}

void ChunkPipeline::laneLoop(LaneThread &lane)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        lane.wake.wait(lock, [&] { return m_quit || !lane.queue.empty(); });
        if (lane.queue.empty())
            return; // quitting, and nothing is held
        const std::size_t index = lane.queue.front();
        lane.queue.pop_front();
        // After a failure anywhere the rest of the stream is only handed back.
        if (!m_failure) {
            const Chunk chunk = m_buffers[index].chunk;
            lock.unlock();
            try {
                lane.work(chunk);
                lock.lock();
            } catch (...) {
                lock.lock();
                if (!m_failure)
                    m_failure = std::current_exception();
                m_returned.notify_all(); // a reader waiting in take() stops
            }
        }
        release(index);
    }
}

ChunkPipeline::Stream::Stream(ChunkPipeline &pipeline, std::vector<Lane> lanes, bool threaded)
    : m_pipeline(pipeline)
{
    m_pipeline.begin(std::move(lanes), threaded);
}

ChunkPipeline::Stream::~Stream()
{
    if (!m_finished)
        m_pipeline.drain();
}

char *ChunkPipeline::Stream::take()
{
    return m_pipeline.take();
}

void ChunkPipeline::Stream::submit(std::int64_t position, std::int64_t size)
{
    m_pipeline.submit(position, size);
}

void ChunkPipeline::Stream::settle()
{
    m_pipeline.settle();
}

void ChunkPipeline::Stream::finish()
{
    m_finished = true;
    if (const std::exception_ptr failure = m_pipeline.drain())
        std::rethrow_exception(failure);
}
