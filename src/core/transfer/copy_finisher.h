#pragma once

#include "core/transfer/file_copier.h"
#include "core/transfer/file_record.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Finishes copies on a thread of its own while the next files are read: a
// batch of written copies is flushed to its medium with one flush per file
// system, read back and compared when verification is on, and only then given
// its final name. A name a user sees therefore always holds a whole copy that
// is on the medium. Every file then yields its records and is counted.
class CopyFinisher
{
public:
    struct FinishedFile
    {
        SourceFile source;
        QList<FileRecord> records; // one per destination, in their order
    };
    struct Settings
    {
        bool verify = false;
        HashAlgorithm algorithm = HashAlgorithm::sha256; // the one verification compares
        QString jobId; // for diagnostics
        // With backup destinations, each destination by its index: a failure
        // names the one it happened on.
        QStringList destinations = {};
    };
    struct Callbacks
    {
        // Asked between steps and every MiB read back: false stops (a
        // cancel); the place to hold for a pause. May throw to stop at once.
        std::function<bool()> keepGoing;
        // A copy's verification starts (for the screens).
        std::function<void(const SourceFile &file, const FsPath &copy)> verifying;
        // Files are done: every destination has them under their final
        // names. Handed on a batch (or a tenth of a second of one) at a time,
        // so the run's lock is taken once for many small files.
        std::function<void(const std::vector<FinishedFile> &files)> finished;
    };

    CopyFinisher(Settings settings, Callbacks callbacks);
    ~CopyFinisher(); // abandons what is still pending

    // Hands on one file; waits while too much is pending already. Returns
    // false once finishing has stopped (failed or stopped).
    bool add(CopiedFile file);
    // Waits until everything handed on has its final name and those names
    // are on the medium too. False when finishing failed or stopped first.
    bool finishAll();

    // Why finishing failed; empty while it has not.
    QString failure() const;
    // Whether it failed, without taking the lock: asked before every chunk.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Stops at the next step; pending copies stay under their temporary
    // names for a later run.
    void stop();

private:
    void loop();
    void failWith(const QString &message);
    void finishBatch(std::deque<CopiedFile> &batch);
    QList<FileRecord> finishFile(CopiedFile &file);
    void flushFileSystems(const std::deque<CopiedFile> &batch);
    void flushNames();
    std::uint64_t deviceOf(const WrittenTarget &target);
    bool readyForBatch() const;

    Settings m_settings;
    Callbacks m_callbacks;
    const std::size_t m_filesPerBatch;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CopiedFile> m_pending; // guarded by m_mutex, as are the next four
    std::int64_t m_pendingBytes = 0;
    int m_inFlight = 0; // taken by the thread and not done yet
    bool m_finishRequested = false;
    bool m_stopped = false;
    QString m_failure;
    std::atomic<bool> m_failed{false}; // set with m_failure
    bool m_finishedAll = false;
    int m_destinationIndex = -1; // thread only: the destination being finished
    // Thread only: one open file per file system whose new names still need
    // a flush.
    struct OpenFile
    {
        FileOps::FileHandle handle;
        FsPath path;
    };
    std::map<std::uint64_t, OpenFile> m_unflushedNames;
    std::map<int, std::uint64_t> m_devices; // thread only: by destination index
    std::thread m_thread;
};
