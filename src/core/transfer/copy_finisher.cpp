#include "core/transfer/copy_finisher.h"

#include "core/transfer/error_wording.h"
#include "core/transfer/transfer_log.h"
#include "core/transfer/transfer_shared_state.h"
#include "core/transfer/transfer_verify.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

// A batch is finished once this much waits, or when it has waited this long:
// one flush then covers many small files.
constexpr std::int64_t batchBytes = 64 * 1024 * 1024;
constexpr std::size_t batchFiles = 64;
constexpr auto batchWait = std::chrono::milliseconds(500);
// The copying side waits beyond this, so written but unflushed data stays
// bounded (and so do the open temporary files).
constexpr std::int64_t pendingBytesLimit = 512 * 1024 * 1024;
constexpr std::size_t pendingFilesLimit = 128;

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
            || (m_pendingBytes < pendingBytesLimit && m_pending.size() < pendingFilesLimit);
    });
    if (m_stopped)
        return false;
    m_pendingBytes += file.written.empty() ? 0 : file.bytes();
    m_pending.push_back(std::move(file));
    m_finishRequested = false;
    m_finishedAll = false;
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
    return m_finishRequested || m_pendingBytes >= batchBytes || m_pending.size() >= batchFiles;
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
    if (m_destinationIndex >= 0 && m_destinationIndex < m_settings.destinations.size())
        m_failure += QStringLiteral(" (on %1)").arg(m_settings.destinations.at(m_destinationIndex));
    m_stopped = true;
}

void CopyFinisher::finishBatch(std::deque<CopiedFile> &batch)
{
    flushFileSystems(batch);
    for (CopiedFile &file : batch)
        finishFile(file);
}

void CopyFinisher::flushFileSystems(const std::deque<CopiedFile> &batch)
{
    QHash<std::uint64_t, const WrittenTarget *> oneFilePerSystem;
    for (const CopiedFile &file : batch) {
        for (const WrittenTarget &target : file.written) {
            m_destinationIndex = target.plan.destinationIndex;
            const auto device = FileOps::statOpen(target.file.fd(), target.plan.temporaryPath).device;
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

void CopyFinisher::finishFile(CopiedFile &file)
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
                                           keepGoing);
            if (!result.passed && result.message.isEmpty())
                throw FinishingStopped{};
            if (!result.passed) {
                // A copy that does not match is no copy: the next run writes it afresh.
                ::unlink(target.plan.temporaryPath.c_str());
                throw VerificationFailed{result.message};
            }
        }
        if (target.plan.replacesExisting)
            FileOps::renameReplacing(target.plan.temporaryPath, target.plan.finalPath);
        else
            FileOps::renameNoReplace(target.plan.temporaryPath, target.plan.finalPath);
        const auto device = FileOps::statOpen(target.file.fd(), target.plan.finalPath).device;
        if (!m_unflushedNames.contains(device))
            m_unflushedNames.emplace(device, OpenFile{FileOps::FileHandle(::dup(target.file.fd())), target.plan.finalPath});
        target.file.closeOrThrow(target.plan.finalPath);
        record(target.plan, m_settings.verify, file.digests);
    }
    m_destinationIndex = -1;
    std::sort(records.begin(), records.end(),
              [](const FileRecord &a, const FileRecord &b) { return a.destinationIndex < b.destinationIndex; });
    m_callbacks.finished(file.source, records);
}

void CopyFinisher::flushNames()
{
    for (auto it = m_unflushedNames.begin(); it != m_unflushedNames.end(); it = m_unflushedNames.erase(it))
        FileOps::flushFileSystem(it->second.handle.fd(), it->second.path);
}
