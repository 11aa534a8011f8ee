#include "core/transfer/copy_finisher.h"

#include "core/transfer/error_wording.h"
#include "core/transfer/transfer_log.h"
#include "core/transfer/transfer_verify.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <future>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A batch is finished once this much waits, or when it has waited this long:
// one flush (one journal commit) then covers many small files.
constexpr std::int64_t batchBytes = 256 * 1024 * 1024;
constexpr auto batchWait = std::chrono::milliseconds(1000);
// Finished files are handed on at least this often while a batch is finished,
// so that what takes them on (the records file, the catalog) keeps pace
// instead of meeting a whole batch at the end of the copy.
constexpr auto handOnEvery = std::chrono::milliseconds(10);
// The copying side waits beyond this, so written but unflushed data stays
// bounded (and so do the open temporary files).
constexpr std::int64_t pendingBytesLimit = 512 * 1024 * 1024;

// Files a batch may hold: each keeps a descriptor open per destination until
// it is named, and a batch being named, one being flushed and the next one
// can all be open.
std::size_t filesPerBatch(int destinations)
{
    rlimit limit{};
    const std::uint64_t descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const std::uint64_t budget = descriptors / 6 / static_cast<std::uint64_t>(std::max(1, destinations));
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(budget, 16, 2048));
}

} // namespace

CopyFinisher::CopyFinisher(Settings settings, Callbacks callbacks)
    : m_settings(settings)
    , m_callbacks(std::move(callbacks))
    , m_filesPerBatch(filesPerBatch(static_cast<int>(std::max<qsizetype>(1, settings.destinations.size()))))
{
    m_flushThread = std::thread([this] { flushLoop(); });
    m_nameThread = std::thread([this] { nameLoop(); });
}

CopyFinisher::~CopyFinisher()
{
    stop();
    m_flushThread.join();
    m_nameThread.join();
}

bool CopyFinisher::add(CopiedFile file)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        return m_stopped || m_pending.empty()
            || (m_pendingBytes < pendingBytesLimit && m_pending.size() < m_filesPerBatch);
    });
    if (m_stopped)
        return false;
    m_pendingBytes += file.written.empty() ? 0 : file.bytes();
    m_pending.push_back(std::move(file));
    m_finishRequested = false;
    m_finishedAll = false;
    // The finishing thread wakes for the first file (to start its clock) and
    // for a full batch, not for every small file in between.
    if (m_pending.size() == 1 || readyForBatch())
        m_changed.notify_all();
    return true;
}

bool CopyFinisher::finishAll()
{
    std::unique_lock lock(m_mutex);
    m_finishRequested = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_stopped || m_finishedAll; });
    return !m_stopped;
}

TransferError CopyFinisher::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void CopyFinisher::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

bool CopyFinisher::readyForBatch() const
{
    return m_finishRequested || m_pendingBytes >= batchBytes || m_pending.size() >= m_filesPerBatch;
}

bool CopyFinisher::idle() const
{
    return m_pending.empty() && !m_flushing && !m_flushed && !m_naming;
}

void CopyFinisher::flushLoop()
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopped || !m_pending.empty(); });
            if (!m_stopped && !readyForBatch())
                m_changed.wait_for(lock, batchWait, [this] { return m_stopped || readyForBatch(); });
            if (m_stopped)
                return;
            batch.swap(m_pending);
            m_pendingBytes = 0;
            m_flushing = true;
            m_changed.notify_all(); // room for the copying side again
        }
        guarded(m_flushStep, [&] { flushBatch(batch); });
        std::unique_lock lock(m_mutex);
        // One flushed batch waits at most: the copies it keeps open are bounded.
        m_changed.wait(lock, [this] { return m_stopped || !m_flushed; });
        if (m_stopped)
            return;
        m_flushed = std::move(batch);
        m_flushing = false;
        m_changed.notify_all();
    }
}

void CopyFinisher::nameLoop()
{
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] {
                return m_stopped || m_flushed || (m_finishRequested && !m_finishedAll && idle());
            });
            if (m_stopped)
                return;
            if (m_flushed) {
                batch = std::move(*m_flushed);
                m_flushed.reset();
            }
            m_naming = true;
            m_changed.notify_all(); // room for the next flushed batch
        }
        guarded(m_nameStep, [&] {
            if (!batch.empty())
                nameBatch(batch);
        });
        bool flushNamesNow = false;
        {
            std::lock_guard lock(m_mutex);
            m_naming = false;
            flushNamesNow = !m_stopped && m_finishRequested && idle();
        }
        if (flushNamesNow)
            guarded(m_nameStep, [&] { flushNames(); });
        std::lock_guard lock(m_mutex);
        // Everything handed on is named and its names are on the medium,
        // unless more came meanwhile.
        if (flushNamesNow && !m_stopped && m_finishRequested && idle())
            m_finishedAll = true;
        m_changed.notify_all();
        if (m_stopped)
            return;
    }
}

template <typename Work>
void CopyFinisher::guarded(const Step &step, Work work)
{
    try {
        work();
    } catch (const FileOps::FileError &error) {
        qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << error.text() << "\n    in job" << m_settings.jobId;
        failWith(ErrorWording::errorFor(error), step);
    } catch (const RunStop &) {
        // A cancel or a shutdown met at a check point, or finishing stopped
        // itself: the run knows why.
        stop();
    } catch (const std::exception &error) {
        qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << error.what() << "\n    in job" << m_settings.jobId;
        failWith(ErrorWording::errorFor(error), step);
    }
}

void CopyFinisher::failWith(TransferError error, const Step &step)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return; // the first failure (or a stop) is the one that counts
    error.place = {.file = step.file.toDisplay(), .destination = m_settings.destinations.value(step.destinationIndex)};
    m_failure = std::move(error);
    m_failed.store(true, std::memory_order_release);
    m_stopped = true;
    m_changed.notify_all();
}

void CopyFinisher::flushBatch(const Batch &batch)
{
    flushFileSystems(batch);
    if (m_settings.verify) {
        // Everything the batch wrote is on the medium now: forget the cached
        // copies, then ask for the smaller ones back all at once, so the drive
        // sees many reads together instead of one file after another.
        for (const CopiedFile &file : batch) {
            for (const WrittenTarget &target : file.written) {
                FileOps::dropCachedPages(target.file.fd());
                if (file.bytes() < TransferVerify::directReadFrom)
                    FileOps::readAhead(target.file.fd());
            }
        }
    }
}

void CopyFinisher::nameBatch(Batch &batch)
{
    std::vector<FinishedFile> finished;
    auto handedOn = std::chrono::steady_clock::now();
    const auto handOn = [&] {
        if (!finished.empty())
            m_callbacks.finished(finished);
        finished.clear();
        handedOn = std::chrono::steady_clock::now();
    };
    try {
        for (CopiedFile &file : batch) {
            TransferError failure;
            QList<FileRecord> records = finishFile(file, failure);
            finished.push_back({std::move(file.source), std::move(records), std::move(failure)});
            if (std::chrono::steady_clock::now() - handedOn >= handOnEvery)
                handOn();
        }
    } catch (...) {
        handOn(); // the files named before the stop keep their records
        throw;
    }
    handOn();
}

void CopyFinisher::flushFileSystems(const std::deque<CopiedFile> &batch)
{
    // A folder inside a destination can be another file system (a mount or
    // a link there), so one destination may span several.
    FileOps::PendingFlush written;
    for (const CopiedFile &file : batch) {
        for (const WrittenTarget &target : file.written) {
            m_flushStep.destinationIndex = target.plan.destinationIndex;
            written.addFile(target.file.fd(), target.plan.temporaryPath, target.plan.destinationIndex);
        }
    }
    written.flush([this](int destination, const FsPath &) { m_flushStep.destinationIndex = destination; });
    m_flushStep = {};
}

QList<FileRecord> CopyFinisher::finishFile(CopiedFile &file, TransferError &failure)
{
    QList<FileRecord> records;
    const auto record = [&](const TargetPlan &target, bool verified, const DigestList &digests,
                            QStringList earlierAttempts) {
        records.append({.relativePath = file.source.relative,
                        .size = file.source.stat.size,
                        .modifiedNs = file.source.stat.modifiedNs,
                        .digests = digests,
                        .destinationPath = target.finalPath,
                        .outcome = target.outcome,
                        .verified = verified,
                        .destinationIndex = target.destinationIndex,
                        .earlierAttempts = std::move(earlierAttempts),
                        .clip = file.clip});
    };
    for (const TargetPlan &target : file.untouched)
        record(target, target.comparedInFull, target.digests, {});
    std::vector<std::future<TransferVerify::Result>> readBacks = startReadBacks(file);
    for (std::size_t i = 0; i < file.written.size(); ++i) {
        WrittenTarget &target = file.written[i];
        m_nameStep = {target.plan.destinationIndex, file.source.path};
        if (!keepGoing())
            throw RunStop{RunStop::Reason::cancelled};
        QStringList earlier;
        if (m_settings.verify) {
            QString why;
            std::optional<TransferVerify::Result> readBefore;
            if (i < readBacks.size() && readBacks[i].valid())
                readBefore = readBacks[i].get();
            if (!verifyOrCopyAgain(file, target, earlier, why, readBefore)) {
                // Only this copy of the file is lost; the run goes on.
                if (failure.isEmpty()) {
                    failure = {.wording = why,
                               .place = {.file = file.source.path.toDisplay(),
                                         .destination = m_settings.destinations.value(target.plan.destinationIndex)}};
                }
                continue;
            }
        }
        if (target.plan.unnamed)
            FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
        else if (target.plan.replacesExisting)
            FileOps::renameReplacing(target.plan.temporaryPath, target.plan.finalPath);
        else
            FileOps::renameNoReplace(target.plan.temporaryPath, target.plan.finalPath);
        m_unflushedNames.addName(target.file.fd(), target.plan.finalPath, target.plan.destinationIndex);
        target.file.closeOrThrow(target.plan.finalPath);
        record(target.plan, m_settings.verify, file.digests, std::move(earlier));
    }
    m_nameStep = {};
    std::sort(records.begin(), records.end(),
              [](const FileRecord &a, const FileRecord &b) { return a.destinationIndex < b.destinationIndex; });
    return records;
}

bool CopyFinisher::keepGoing()
{
    if (!m_callbacks.keepGoing())
        return false;
    std::lock_guard lock(m_mutex);
    return !m_stopped;
}

TransferVerify::Result CopyFinisher::readBack(const CopiedFile &file, const WrittenTarget &target)
{
    m_callbacks.verifying(file.source, target.plan.temporaryPath);
    const TransferVerify::Result result =
        TransferVerify::verifyCopy(target.file.fd(), target.plan.temporaryPath, file.source.stat.size,
                                   digestIn(file.digests, m_settings.algorithm), m_settings.algorithm,
                                   [this] { return keepGoing(); }, true);
    if (!result.passed && result.message.isEmpty())
        throw RunStop{RunStop::Reason::cancelled};
    return result;
}

std::vector<std::future<TransferVerify::Result>> CopyFinisher::startReadBacks(const CopiedFile &file)
{
    std::vector<std::future<TransferVerify::Result>> readBacks;
    if (!m_settings.verify || file.written.size() < 2 || file.bytes() < TransferVerify::directReadFrom)
        return readBacks;
    // The first copy is read back by this thread, as it goes.
    readBacks.resize(file.written.size());
    for (std::size_t i = 1; i < file.written.size(); ++i)
        readBacks[i] = std::async(std::launch::async, [this, &file, i] { return readBack(file, file.written[i]); });
    return readBacks;
}

bool CopyFinisher::verifyOrCopyAgain(CopiedFile &file, WrittenTarget &target, QStringList &earlier, QString &why,
                                     std::optional<TransferVerify::Result> readBefore)
{
    const auto discard = [](const WrittenTarget &copy) {
        // A copy that does not match is no copy: it never gets the name.
        if (!copy.plan.unnamed)
            ::unlink(copy.plan.temporaryPath.c_str());
    };
    TransferVerify::Result result = readBefore ? *readBefore : readBack(file, target);
    if (result.passed)
        return true;
    qCWarning(lcTransfer).noquote() << "COPIED AGAIN:" << result.message << target.plan.temporaryPath.toDisplay()
                                    << "\n    in job" << m_settings.jobId;
    earlier.append(QStringLiteral("%1: %2").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), result.message));
    discard(target);
    // Once more from the source, checked against the digest of the first
    // read: a source that gave other bytes the second time fails too.
    try {
        std::optional<WrittenTarget> again = m_callbacks.copyAgain(file.source, target.plan);
        if (!again)
            throw RunStop{RunStop::Reason::cancelled};
        target = std::move(*again);
    } catch (const FileOps::FileError &error) {
        why = ErrorWording::messageFor(error);
        return false;
    }
    result = readBack(file, target);
    if (result.passed)
        return true;
    discard(target);
    why = result.message;
    return false;
}

void CopyFinisher::flushNames()
{
    m_unflushedNames.flush();
}
