#include "core/transfer/copy_finisher.h"

#include "core/transfer/error_wording.h"
#include "core/transfer/transfer_log.h"
#include "core/transfer/transfer_shared_state.h"
#include "core/transfer/transfer_verify.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A batch is finished once this much waits, or when it has waited this long:
// one flush (one journal commit) then covers many small files.
constexpr std::int64_t batchBytes = 256 * 1024 * 1024;
constexpr auto batchWait = std::chrono::milliseconds(1000);
// Finished files are handed on at least this often while a batch is finished.
constexpr auto handOnEvery = std::chrono::milliseconds(100);
// The copying side waits beyond this, so written but unflushed data stays
// bounded (and so do the open temporary files).
constexpr std::int64_t pendingBytesLimit = 512 * 1024 * 1024;

// Files a batch may hold: each keeps a descriptor open per destination until
// it is named, and a batch being finished and the next one can both be open.
std::size_t filesPerBatch(int destinations)
{
    rlimit limit{};
    const std::uint64_t descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const std::uint64_t budget = descriptors / 4 / static_cast<std::uint64_t>(std::max(1, destinations));
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(budget, 16, 2048));
}

// Ends finishing without a failure of its own (a cancel or a shutdown).
struct FinishingStopped
{
};

struct VerificationFailed
{
    QString message;
};

} // namespace

CopyFinisher::CopyFinisher(Settings settings, Callbacks callbacks)
    : m_settings(settings)
    , m_callbacks(std::move(callbacks))
    , m_filesPerBatch(filesPerBatch(static_cast<int>(std::max<qsizetype>(1, settings.destinations.size()))))
{
    m_thread = std::thread([this] { loop(); });
}

CopyFinisher::~CopyFinisher()
{
    stop();
    m_thread.join();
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

QString CopyFinisher::failure() const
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

void CopyFinisher::loop()
{
    for (;;) {
        std::deque<CopiedFile> batch;
        bool flushNamesNow = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopped || !m_pending.empty() || (m_finishRequested && !m_finishedAll); });
            if (!m_stopped && !m_pending.empty() && !readyForBatch())
                m_changed.wait_for(lock, batchWait, [this] { return m_stopped || readyForBatch(); });
            if (m_stopped)
                return;
            batch.swap(m_pending);
            m_pendingBytes = 0;
            flushNamesNow = m_finishRequested;
            m_changed.notify_all(); // room for the copying side again
        }
        try {
            finishBatch(batch);
            if (flushNamesNow)
                flushNames();
        } catch (const VerificationFailed &failed) {
            failWith(failed.message);
        } catch (const FileOps::FileError &error) {
            qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << error.text() << "\n    in job" << m_settings.jobId;
            failWith(ErrorWording::messageFor(error));
        } catch (const std::exception &error) {
            qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << error.what() << "\n    in job" << m_settings.jobId;
            failWith(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            // A cancel, a shutdown, or a run that no longer owns its job.
            stop();
        }
        std::lock_guard lock(m_mutex);
        if (flushNamesNow && m_pending.empty() && !m_stopped)
            m_finishedAll = true;
        m_changed.notify_all();
        if (m_stopped)
            return;
    }
}

void CopyFinisher::failWith(const QString &message)
{
    std::lock_guard lock(m_mutex);
    m_failure = message;
    m_failed.store(true, std::memory_order_release);
    if (m_destinationIndex >= 0 && m_destinationIndex < m_settings.destinations.size())
        m_failure += QStringLiteral(" (on %1)").arg(m_settings.destinations.at(m_destinationIndex));
    m_stopped = true;
}

void CopyFinisher::finishBatch(std::deque<CopiedFile> &batch)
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
            QList<FileRecord> records = finishFile(file);
            finished.push_back({std::move(file.source), std::move(records)});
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
    QHash<std::uint64_t, const WrittenTarget *> oneFilePerSystem;
    for (const CopiedFile &file : batch) {
        for (const WrittenTarget &target : file.written) {
            m_destinationIndex = target.plan.destinationIndex;
            const auto device = deviceOf(target);
            if (!oneFilePerSystem.contains(device))
                oneFilePerSystem.insert(device, &target);
        }
    }
    for (const WrittenTarget *target : std::as_const(oneFilePerSystem)) {
        m_destinationIndex = target->plan.destinationIndex;
        FileOps::flushFileSystem(target->file.fd(), target->plan.temporaryPath);
    }
    m_destinationIndex = -1;
}

QList<FileRecord> CopyFinisher::finishFile(CopiedFile &file)
{
    const auto keepGoing = [this] {
        if (!m_callbacks.keepGoing())
            return false;
        std::lock_guard lock(m_mutex);
        return !m_stopped;
    };
    QList<FileRecord> records;
    const auto record = [&](const TargetPlan &target, bool verified, const DigestList &digests) {
        records.append({.relativePath = file.source.relative,
                        .size = file.source.stat.size,
                        .modifiedNs = file.source.stat.modifiedNs,
                        .digests = digests,
                        .destinationPath = target.finalPath,
                        .outcome = target.outcome,
                        .verified = verified,
                        .destinationIndex = target.destinationIndex});
    };
    for (const TargetPlan &target : file.untouched)
        record(target, target.comparedInFull, target.digests);
    for (WrittenTarget &target : file.written) {
        m_destinationIndex = target.plan.destinationIndex;
        if (!keepGoing())
            throw FinishingStopped{};
        if (m_settings.verify) {
            m_callbacks.verifying(file.source, target.plan.temporaryPath);
            const TransferVerify::Result result =
                TransferVerify::verifyCopy(target.file.fd(), target.plan.temporaryPath, file.source.stat.size,
                                           digestIn(file.digests, m_settings.algorithm), m_settings.algorithm,
                                           keepGoing, true);
            if (!result.passed && result.message.isEmpty())
                throw FinishingStopped{};
            if (!result.passed) {
                // A copy that does not match is no copy: the next run writes it afresh.
                if (!target.plan.unnamed)
                    ::unlink(target.plan.temporaryPath.c_str());
                throw VerificationFailed{result.message};
            }
        }
        if (target.plan.unnamed)
            FileOps::linkUnnamed(target.file.fd(), target.plan.finalPath);
        else if (target.plan.replacesExisting)
            FileOps::renameReplacing(target.plan.temporaryPath, target.plan.finalPath);
        else
            FileOps::renameNoReplace(target.plan.temporaryPath, target.plan.finalPath);
        const auto device = deviceOf(target);
        if (!m_unflushedNames.contains(device))
            m_unflushedNames.emplace(device, OpenFile{FileOps::FileHandle(::dup(target.file.fd())), target.plan.finalPath});
        target.file.closeOrThrow(target.plan.finalPath);
        record(target.plan, m_settings.verify, file.digests);
    }
    m_destinationIndex = -1;
    std::sort(records.begin(), records.end(),
              [](const FileRecord &a, const FileRecord &b) { return a.destinationIndex < b.destinationIndex; });
    return records;
}

std::uint64_t CopyFinisher::deviceOf(const WrittenTarget &target)
{
    // All copies of one destination live on its drive: ask once.
    const auto known = m_devices.find(target.plan.destinationIndex);
    if (known != m_devices.end())
        return known->second;
    const auto device = FileOps::statOpen(target.file.fd(), target.plan.temporaryPath).device;
    m_devices.emplace(target.plan.destinationIndex, device);
    return device;
}

void CopyFinisher::flushNames()
{
    for (auto it = m_unflushedNames.begin(); it != m_unflushedNames.end(); it = m_unflushedNames.erase(it))
        FileOps::flushFileSystem(it->second.handle.fd(), it->second.path);
}
