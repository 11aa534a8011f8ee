#include "core/catalog/catalog_writer.h"

#include "core/catalog/catalog_connection.h"
#include "core/catalog/catalog_queue_file.h"
#include "core/catalog/catalog_store.h"
#include "core/catalog/drive_lookup.h"

#include <QFile>
#include <QLoggingCategory>

#include <memory>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCatalog, "tovanel.catalog")

namespace {

// Fills in what the copy path left to look up: the drive of each copy, and
// the volume of a source folder a roll stands for.
void lookUpDrives(QList<CatalogEntry> &batch)
{
    std::optional<DriveLookup> drives;
    for (CatalogEntry &entry : batch) {
        if (!entry.copy)
            continue;
        CatalogCopy &copy = *entry.copy;
        const bool folderRoll = copy.roll.fingerprint.isEmpty() && !copy.roll.origin.isEmpty()
            && copy.roll.volumeUuid.isEmpty() && copy.roll.volumeLabel.isEmpty();
        if (!copy.drive.key.isEmpty() && !folderRoll)
            continue;
        if (!drives)
            drives.emplace();
        if (copy.drive.key.isEmpty())
            copy.drive = drives->driveOf(copy.path);
        if (folderRoll)
            copy.roll.volumeUuid = drives->driveOf(copy.roll.origin).volumeUuid;
    }
}

} // namespace

CatalogWriter::CatalogWriter()
    : CatalogWriter(Options{})
{
}

CatalogWriter::CatalogWriter(Options options)
    : m_options(std::move(options))
{
    m_thread = std::thread([this] { loop(); });
}

CatalogWriter::~CatalogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CatalogWriter::add(const QList<CatalogEntry> &entries)
{
    if (entries.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending.append(entries);
        m_added += entries.size();
    }
    m_changed.notify_all();
}

void CatalogWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const std::int64_t target = m_added;
    m_changed.wait(lock, [&] { return m_started && m_handled >= target; });
}

QString CatalogWriter::problem() const
{
    std::lock_guard lock(m_mutex);
    return m_problem;
}

int CatalogWriter::addWrittenListener(std::function<void()> listener)
{
    std::lock_guard lock(m_mutex);
    m_written.emplace(++m_nextListener, std::move(listener));
    return m_nextListener;
}

void CatalogWriter::removeWrittenListener(int id)
{
    std::lock_guard lock(m_mutex);
    m_written.erase(id);
}

void CatalogWriter::setProblem(const QString &problem)
{
    std::lock_guard lock(m_mutex);
    // Said once, not at every retry.
    if (!problem.isEmpty() && problem != m_problem)
        qCWarning(lcCatalog).noquote() << "CATALOG:" << problem;
    m_problem = problem;
    m_reachable = problem.isEmpty();
}

void CatalogWriter::loop()
{
#ifdef __linux__
    // The copy comes first: this thread takes the processor when the copy's
    // threads leave it (they wait on the drives often enough).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#endif
    QString locationError;
    if (!m_options.location)
        m_options.location = CatalogLocation::current(&locationError);
    if (m_options.queuePath.isEmpty())
        m_options.queuePath = CatalogQueueFile::defaultPath();
    std::unique_ptr<CatalogConnection> connection;
    if (m_options.location)
        connection = std::make_unique<CatalogConnection>(*m_options.location);
    else
        setProblem(locationError);
    m_connection = connection.get();

    // Entries queued by an earlier run go first.
    deliver({}, m_connection != nullptr);
    std::unique_lock lock(m_mutex);
    m_started = true;
    m_changed.notify_all();
    for (;;) {
        const bool woken = m_changed.wait_for(lock, std::chrono::milliseconds(m_options.retryMs),
                                              [this] { return !m_pending.isEmpty() || m_stopping; });
        if (!woken && m_reachable && m_unqueued.isEmpty())
            continue; // nothing to retry
        // What came while the last batch was written is the next one: a
        // busy copy's files go many to a transaction, and the last of them
        // are not kept waiting (a command line's copy waits for them before
        // it ends).
        QList<CatalogEntry> batch;
        batch.swap(m_pending);
        const bool stopping = m_stopping;
        // While the catalog does not answer, a shutdown queues at once
        // rather than wait for another connection attempt.
        const bool tryCatalog = m_connection && !(stopping && !m_reachable);
        lock.unlock();
        deliver(batch, tryCatalog);
        lock.lock();
        m_handled += batch.size();
        m_changed.notify_all();
        if (stopping && m_pending.isEmpty())
            break;
    }
    lock.unlock();
    m_connection = nullptr;
}

bool CatalogWriter::connect()
{
    if (m_connection->isOpen())
        return true;
    const QString problem = m_connection->open();
    if (!problem.isEmpty())
        setProblem(problem);
    return problem.isEmpty();
}

void CatalogWriter::deliver(QList<CatalogEntry> batch, bool tryCatalog)
{
    // No catalog: nothing is recorded, nor queued.
    if (m_options.location && m_options.location->kind == CatalogLocation::Kind::off)
        return;
    // Nothing to send: the catalog is not even opened (a run that verified
    // nothing leaves no catalog file behind).
    if (batch.isEmpty() && m_unqueued.isEmpty() && !QFile::exists(m_options.queuePath))
        return;
    lookUpDrives(batch);
    batch = m_unqueued + batch;
    m_unqueued.clear();
    const CatalogQueueFile queue(m_options.queuePath);
    if (tryCatalog && connect()) {
        const auto write = [this](const QList<CatalogEntry> &entries) {
            return CatalogStore::write(*m_connection, entries);
        };
        QString problem = queue.sendAll(write);
        if (problem.isEmpty() && !batch.isEmpty())
            problem = write(batch);
        if (problem.isEmpty()) {
            setProblem({});
            std::map<int, std::function<void()>> listeners;
            {
                std::lock_guard lock(m_mutex);
                listeners = m_written;
            }
            for (const auto &[id, listener] : listeners)
                listener();
            return;
        }
        // Most often the connection is gone; it is made afresh next time.
        m_connection->close();
        setProblem(QStringLiteral("the catalog %1 cannot be written: %2; the records wait in %3")
                       .arg(m_options.location->display(), problem, m_options.queuePath));
    }
    if (batch.isEmpty())
        return;
    const QString queued = queue.append(batch);
    if (!queued.isEmpty()) {
        // Kept in memory and tried again: never dropped while the program runs.
        m_unqueued = batch;
        setProblem(QStringLiteral("the catalog's records cannot be queued: %1").arg(queued));
    }
}
