#include "core/transfer/transfer_run.h"

#include "core/transfer/error_wording.h"
#include "core/io/file_copy.h"
#include "core/io/file_ops.h"
#include "core/transfer/source_scan.h"
#include "core/transfer/transfer_paths.h"
#include "core/transfer/transfer_resume.h"
#include "core/transfer/transfer_verify.h"

#include <QDateTime>

#include <cerrno>
#include <chrono>
#include <iostream>

namespace {

const QString cancelledMessage = QStringLiteral("Cancelled");
const QString resumeBlockedMessage =
    QStringLiteral("Resume blocked: source file changed since partial copy (safety check).");

// The job was removed while its run still held it (a cancelled job cleared
// from the history): the run just ends.
struct JobVanished
{
};

} // namespace

TransferRun::TransferRun(TransferSharedState &shared, const QString &jobId)
    : m_shared(shared)
    , m_id(jobId)
{
    m_stopwatch.start();
}

TransferJob &TransferRun::job()
{
    const auto &jobs = std::as_const(m_shared.jobs);
    if (m_indexHint < 0 || m_indexHint >= jobs.size() || jobs.at(m_indexHint).id != m_id) {
        m_indexHint = m_shared.indexOf(m_id);
        if (m_indexHint < 0)
            throw JobVanished{};
    }
    return m_shared.jobs[m_indexHint];
}

bool TransferRun::cancelRequested()
{
    if (m_shared.stopping)
        throw RunStopped{};
    return m_shared.cancelledIds.contains(m_id);
}

void TransferRun::endCancelled(bool forceTick)
{
    end(TransferStatus::cancelled, Phase::cancelled, cancelledMessage, forceTick);
}

void TransferRun::endFailed(const QString &message, bool forceTick)
{
    end(TransferStatus::failed, Phase::failed, message, forceTick);
}

void TransferRun::end(TransferStatus status, const QString &phase, const QString &message, bool forceTick)
{
    TransferJob &j = job();
    j.status = status;
    j.phase = phase;
    j.errorMessage = message;
    j.currentFile.clear();
    j.finishedAt = QDateTime::currentMSecsSinceEpoch();
    if (forceTick)
        tick(true);
    m_shared.announce(SaveRequest::ordinary);
}

void TransferRun::waitIfPaused(Lock &lock)
{
    if (!m_shared.pausedIds.contains(m_id))
        return;
    while (m_shared.pausedIds.contains(m_id)) {
        if (cancelRequested())
            return;
        TransferJob &j = job();
        j.status = TransferStatus::paused;
        j.phase = Phase::paused;
        m_shared.announce(SaveRequest::throttled);
        m_shared.requestsChanged.wait_for(lock, std::chrono::milliseconds(120));
    }
    TransferJob &j = job();
    if (j.status == TransferStatus::paused)
        j.status = TransferStatus::running;
    if (j.phase == Phase::paused)
        j.phase = Phase::copying;
    m_shared.announce(SaveRequest::throttled);
}

void TransferRun::tick(bool force)
{
    if (m_meter.update(job(), m_stopwatch.elapsed(), force))
        m_shared.announce(SaveRequest::throttled);
}

void TransferRun::countFile(const QString &source)
{
    QSet<QString> &counted = m_shared.countedSets[m_id];
    if (counted.contains(source))
        return;
    counted.insert(source);
    job().copiedFiles += 1;
}

bool TransferRun::checkPoint(bool forceTickOnCancel)
{
    Lock lock(m_shared.mutex);
    if (cancelRequested()) {
        endCancelled(forceTickOnCancel);
        return false;
    }
    waitIfPaused(lock);
    return true;
}

void TransferRun::execute()
{
    try {
        {
            Lock lock(m_shared.mutex);
            TransferJob &j = job();
            if (j.status != TransferStatus::queued)
                return; // cancelled between being picked and being started
            m_fixed = j;
            m_resumedRun = j.copiedFiles > 0 || j.copiedBytes > 0;
            j.errorMessage.clear();
            if (j.startedAt == 0)
                j.startedAt = QDateTime::currentMSecsSinceEpoch();
            j.status = TransferStatus::running;
            j.phase = Phase::scanning;
            j.totalFiles = j.copiedFiles = j.verifiedFiles = j.totalBytes = j.copiedBytes = 0;
            j.progress = j.speedBytesPerSec = 0.0;
            j.etaSeconds.reset();
            m_shared.announce(SaveRequest::ordinary);
        }

        const auto source = FileOps::statPath(m_fixed.source);
        if (!source || !source->isDirectory) {
            Lock lock(m_shared.mutex);
            endFailed(QStringLiteral("Source folder not found"), false);
            return;
        }

        QStringList files;
        if (!scan(files) || !sizePass(files))
            return;
        primeResumeProgress(files);
        {
            Lock lock(m_shared.mutex);
            m_shared.announce(SaveRequest::ordinary);
            m_stopwatch.restart();
            m_meter.start(job().copiedBytes);
        }
        if (!copyLoop(files))
            return;

        Lock lock(m_shared.mutex);
        TransferJob &j = job();
        j.progress = 1.0;
        j.etaSeconds = 0;
        j.phase = m_fixed.verifyCopies ? Phase::completedVerified : Phase::completed;
        j.status = TransferStatus::completed;
        j.currentFile.clear();
        j.finishedAt = QDateTime::currentMSecsSinceEpoch();
        m_shared.announce(SaveRequest::ordinary);
    } catch (const JobVanished &) {
    }
}

bool TransferRun::scan(QStringList &files)
{
    bool cancelled = false;
    const auto keepGoing = [&] {
        Lock lock(m_shared.mutex);
        if (!cancelRequested())
            return true;
        endCancelled(false);
        cancelled = true;
        return false;
    };
    const auto onFile = [&](const QString &file) {
        if (TransferPaths::passesFilters(m_fixed, file))
            files.append(file);
    };
    const SourceScan::Result result = SourceScan::listFiles(m_fixed.source, keepGoing, onFile);
    Lock lock(m_shared.mutex);
    if (result == SourceScan::Result::failed) {
        endFailed(QStringLiteral("Couldn't read source folder (permission or device issue)."), false);
        return false;
    }
    if (cancelled)
        return false;
    job().totalFiles = files.size();
    m_shared.announce(SaveRequest::ordinary);
    return true;
}

bool TransferRun::sizePass(const QStringList &files)
{
    std::int64_t sum = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!checkPoint(false))
            return false;
        if (const auto st = FileOps::statPath(files[i]))
            sum += st->size;
        if (i % 60 == 0) {
            Lock lock(m_shared.mutex);
            job().totalBytes = sum;
            m_shared.announce(SaveRequest::throttled);
        }
    }
    Lock lock(m_shared.mutex);
    job().totalBytes = sum;
    return true;
}

void TransferRun::primeResumeProgress(const QStringList &files)
{
    QSet<QString> counted;
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    const auto publish = [&] {
        TransferJob &j = job();
        j.copiedBytes = bytes;
        j.copiedFiles = count;
        j.progress = j.totalBytes == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(j.totalBytes);
        m_shared.countedSets[m_id] = counted;
    };
    {
        Lock lock(m_shared.mutex);
        m_shared.countedSets[m_id].clear();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        {
            Lock lock(m_shared.mutex);
            if (cancelRequested())
                return; // the copy loop's first check ends the run
            waitIfPaused(lock);
        }
        bytes += primedBytesOf(files[i], counted, count);
        if (i % 60 == 0) {
            Lock lock(m_shared.mutex);
            publish();
            m_shared.announce(SaveRequest::throttled);
        }
    }
    Lock lock(m_shared.mutex);
    publish();
}

std::int64_t TransferRun::primedBytesOf(const QString &source, QSet<QString> &counted, std::int64_t &count) const
{
    const auto sourceStat = FileOps::statPath(source);
    if (!sourceStat)
        return 0;
    const QString destination = TransferPaths::buildSortedDestinationPath(m_fixed, source);
    const auto destinationStat = FileOps::statPath(destination);
    if (!destinationStat || destinationStat->size < 1 || m_fixed.duplicateAction == DuplicateAction::overwrite)
        return 0;
    if (destinationStat->size >= sourceStat->size) {
        // Under rename only a copy the copy loop will skip counts as done;
        // anything else is copied beside it and counts when it is copied.
        if (m_fixed.duplicateAction == DuplicateAction::rename
            && !TransferResume::resolveDuplicateForResume(m_fixed.duplicateAction, destination, source,
                                                          sourceStat->size, m_resumedRun).path.isEmpty())
            return 0;
        if (!counted.contains(source)) {
            counted.insert(source);
            ++count;
        }
        return sourceStat->size;
    }
    // Only a real partial copy is resumed, so only its bytes count as done.
    return TransferResume::isPartialCopyOf(destination, destinationStat->size, source) ? destinationStat->size : 0;
}

bool TransferRun::copyLoop(const QStringList &files)
{
    for (const QString &file : files) {
        if (!checkPoint(true))
            return false;
        if (!processFileGuarded(file))
            return false;
    }
    return true;
}

bool TransferRun::processFileGuarded(const QString &source)
{
    try {
        return processFile(source);
    } catch (const std::exception &error) {
        const QString text = QString::fromLocal8Bit(error.what());
        std::cerr << "TRANSFER ERROR: " << error.what() << "\n    in job " << m_id.toStdString() << " at file "
                  << source.toStdString() << std::endl;
        Lock lock(m_shared.mutex);
        endFailed(ErrorWording::messageFor(text), true);
        return false;
    }
}

bool TransferRun::processFile(const QString &source)
{
    const QString destination = TransferPaths::buildSortedDestinationPath(m_fixed, source);
    FileOps::makeFolders(TransferPaths::dirname(destination));
    const auto sourceStat = FileOps::statPath(source);
    if (!sourceStat)
        throw FileOps::FileError("read size", source, errno);

    const TransferResume::Target target = TransferResume::resolveDuplicateForResume(
        m_fixed.duplicateAction, destination, source, sourceStat->size, m_resumedRun);
    const auto existing = FileOps::statPath(target.path);
    // Never open the source itself for writing (a destination that is the
    // source folder): it is left as it is and counts as processed.
    if (target.path.isEmpty() || (existing && existing->sameFileAs(*sourceStat))) {
        Lock lock(m_shared.mutex);
        countFile(source);
        tick(true);
        return true;
    }

    std::int64_t offset = 0;
    if (target.resumable && m_fixed.duplicateAction != DuplicateAction::overwrite && existing) {
        if (!TransferResume::canResumePartial(target.path, source)) {
            Lock lock(m_shared.mutex);
            endFailed(resumeBlockedMessage, true);
            return false;
        }
        offset = existing->size;
    }
    {
        Lock lock(m_shared.mutex);
        job().phase = Phase::copying;
        job().currentFile = source;
        m_shared.announce(SaveRequest::throttled);
    }
    if (!copyWithProgress(source, target.path, offset))
        return false;
    if (m_fixed.verifyCopies && !verifyCopy(target.path, source))
        return false;
    Lock lock(m_shared.mutex);
    countFile(source);
    tick(true);
    return true;
}

bool TransferRun::copyWithProgress(const QString &source, const QString &destination, std::int64_t offset)
{
    const auto chunkPoint = [this](std::int64_t bytesJustWritten) {
        if (bytesJustWritten > 0 && m_shared.afterChunk)
            m_shared.afterChunk(lockedCopiedBytes() + bytesJustWritten);
        Lock lock(m_shared.mutex);
        if (bytesJustWritten > 0) {
            job().copiedBytes += bytesJustWritten;
            tick(false);
        }
        if (!cancelRequested() && m_shared.pausedIds.contains(m_id))
            waitIfPaused(lock);
        if (cancelRequested()) {
            endCancelled(true);
            return false;
        }
        return true;
    };
    return FileCopy::copy(source, destination, offset, chunkPoint) == FileCopy::Outcome::done;
}

std::int64_t TransferRun::lockedCopiedBytes()
{
    Lock lock(m_shared.mutex);
    return job().copiedBytes;
}

bool TransferRun::verifyCopy(const QString &destination, const QString &source)
{
    {
        Lock lock(m_shared.mutex);
        job().phase = Phase::verifying;
        m_shared.announce(SaveRequest::throttled);
    }
    if (m_shared.beforeVerify)
        m_shared.beforeVerify();
    const auto checkPoint = [this] {
        Lock lock(m_shared.mutex);
        if (cancelRequested())
            return false;
        waitIfPaused(lock);
        return true;
    };
    const TransferVerify::Result result =
        TransferVerify::verifyFilePair(destination, source, checkPoint, &m_shared.stopFlag);
    Lock lock(m_shared.mutex);
    if (result.passed) {
        job().verifiedFiles += 1;
        return true;
    }
    if (cancelRequested())
        endCancelled(true);
    else
        endFailed(result.message.isEmpty() ? TransferVerify::contentDiffers : result.message, true);
    return false;
}
