#pragma once

#include "core/catalog/catalog_location.h"
#include "core/catalog/catalog_record.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// What the catalog's parts say in the log ("tovanel.catalog").
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)

// Takes catalog entries from the copy path and writes them on a thread of its
// own, in batches of one transaction each, so that a copy never waits on the
// catalog. A copy's drive (and a folder roll's volume) is looked up there
// when the entry does not name it. When the catalog cannot be reached (the
// team's server is down), the entries go into the local queue file and are
// sent, before anything newer, once it answers again: none is lost, also
// across a restart.
class CatalogWriter
{
public:
    struct Options
    {
        // Unset: CatalogLocation::current() (read on the writer's thread).
        std::optional<CatalogLocation> location = std::nullopt;
        // Empty: CatalogQueueFile::defaultPath().
        QString queuePath = {};
        // How often an unreachable catalog is tried again.
        int retryMs = 5000;
    };

    CatalogWriter();
    explicit CatalogWriter(Options options);
    // Writes (or queues) what was added, then stops.
    ~CatalogWriter();
    CatalogWriter(const CatalogWriter &) = delete;
    CatalogWriter &operator=(const CatalogWriter &) = delete;

    // Returns at once.
    void add(const QList<CatalogEntry> &entries);
    // Waits until everything added so far, and what the queue file held at
    // the start, is in the catalog or in the local queue file.
    void flush();

    // Why the latest attempt did not reach the catalog (its entries wait in
    // the queue file); empty once one does.
    QString problem() const;

    // `listener` is called on the writer's thread each time entries reached
    // the catalog (what was read from it before may have changed), until
    // removed by the number returned.
    int addWrittenListener(std::function<void()> listener);
    void removeWrittenListener(int id);

private:
    void loop();
    // Writes `batch` after whatever the queue file holds; queues it when the
    // catalog cannot take it. Writer thread only.
    void deliver(QList<CatalogEntry> batch, bool tryCatalog);
    bool connect(); // writer thread only
    void setProblem(const QString &problem);

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<CatalogEntry> m_pending; // guarded by m_mutex, as are the fields up to m_problem
    std::int64_t m_added = 0;
    std::int64_t m_handled = 0;
    bool m_started = false; // the queue left by an earlier run was tried
    bool m_stopping = false;
    bool m_reachable = true; // the latest attempt reached the catalog
    QString m_problem;
    std::map<int, std::function<void()>> m_written;
    int m_nextListener = 0;
    // Writer thread only.
    class CatalogConnection *m_connection = nullptr;
    QList<CatalogEntry> m_unqueued; // neither written nor queued (the queue file failed too)
    std::thread m_thread;
};
