#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Hands the blocks one thread reads to lanes that each do one thing with every
// block, in order (hash it with one algorithm, write it to one destination), so
// that reading, hashing and writing overlap, each on a core of its own, and no
// single core bounds a copy.
//
// The blocks live in a small pool of aligned buffers, and a buffer has one
// owner at a time: the reader while it fills it, then the lanes together (who
// only read it) until the last of them is done with it, then the pool again.
// The lanes' threads are started on first use and kept for later streams.
class ChunkPipeline
{
public:
    // Buffers start on a page (at least this boundary), as direct I/O needs.
    static constexpr std::size_t alignment = 4096;

    struct Chunk
    {
        const char *data;
        std::int64_t position; // of its first byte in the stream
        std::int64_t size;
    };
    // One lane's work, on its own thread (or the reader's, see Stream). It may
    // throw: the stream then stops taking blocks and Stream::finish() rethrows.
    using Lane = std::function<void(const Chunk &chunk)>;

    ChunkPipeline(std::size_t buffers, std::int64_t bufferSize);
    ~ChunkPipeline(); // joins the lanes' threads
    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    std::int64_t bufferSize() const { return m_bufferSize; }

    // One stream of blocks through `lanes`. With `threaded` false the lanes
    // run on the reader's thread as each block is handed on (small files,
    // where starting threads would cost more than it saves). Leaving the scope
    // without finish() (an exception of the reader's) waits for the lanes to
    // be done with what they hold and drops their failures.
    class Stream
    {
    public:
        Stream(ChunkPipeline &pipeline, std::vector<Lane> lanes, bool threaded);
        ~Stream();
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;

        // A free buffer of bufferSize() bytes to fill, waiting for one while
        // the lanes hold them all; nullptr once a lane has failed (finish()
        // says why).
        char *take();
        // Hands the buffer last taken, holding `size` bytes read at `position`,
        // to every lane; with size 0 it goes back to the pool unused.
        void submit(std::int64_t position, std::int64_t size);
        // Waits until every lane is done with every block handed on so far,
        // and the stream goes on (a failure waits for finish()).
        void settle();
        // Waits until every lane is done with every block; rethrows the first
        // failure of a lane.
        void finish();

    private:
        ChunkPipeline &m_pipeline;
        bool m_finished = false;
    };

private:
    // Large buffers are mapped, small ones allocated (see allocate()).
    struct Release
    {
        Release() : size(0) {}
        explicit Release(std::int64_t bytes) : size(bytes) {}
        std::int64_t size;
        void operator()(char *data) const;
    };
    static char *allocate(std::int64_t size);
    struct Buffer
    {
        std::unique_ptr<char, Release> data;
        Chunk chunk{nullptr, 0, 0};
        std::size_t lanesHolding = 0;
    };
    struct LaneThread
    {
        Lane work;
        std::deque<std::size_t> queue; // buffers to handle, in order
        std::condition_variable wake;
        std::thread thread;
    };

    void begin(std::vector<Lane> lanes, bool threaded);
    char *take();
    void submit(std::int64_t position, std::int64_t size);
    void runInline(std::int64_t position, std::int64_t size);
    void settle();
    // Waits for every buffer to come back; the first failure, if any.
    std::exception_ptr drain();
    void laneLoop(LaneThread &lane);
    void release(std::size_t buffer); // under m_mutex

    const std::int64_t m_bufferSize;
    std::mutex m_mutex;
    std::condition_variable m_returned; // a buffer came back (the reader waits)
    std::vector<Buffer> m_buffers;     // the data allocated on first take()
    std::deque<std::size_t> m_free;    // guarded by m_mutex, as is everything below
    std::size_t m_taken = 0;           // the reader's buffer between take() and submit()
    bool m_holdsTaken = false;
    std::vector<std::unique_ptr<LaneThread>> m_lanes; // threads kept across streams
    std::size_t m_activeLanes = 0;
    std::vector<Lane> m_inlineLanes; // the reader's own, when not threaded
    std::exception_ptr m_failure;
    bool m_quit = false;
};
