// TransferRun's cascade: a job with backups reads the card once into its main
// destination, gives the card back once every copy there is verified, and
// fills the backups from those copies, each checked against the checksum the
// card gave when it was read.

#include "core/transfer/transfer_run.h"

#include "core/transfer/destination_checks.h"
#include "core/transfer/error_wording.h"
#include "core/transfer/job_records_file.h"
#include "core/transfer/transfer_log.h"

#include <QDateTime>
#include <QHash>

#include <unistd.h>

bool TransferRun::sourceReleased() const
{
    Lock lock(m_mutex);
    return m_definition.cascade && m_state.sourceReleasedAt > 0;
}

void TransferRun::releaseSource()
{
    {
        Lock lock(m_mutex);
        // Given back already (before a restart), or a file the main
        // destination lacks is still only on the card.
        if (m_state.sourceReleasedAt > 0 || !m_state.failedFiles.isEmpty() || !m_state.keptAside.isEmpty())
            return;
        m_state.sourceReleasedAt = QDateTime::currentMSecsSinceEpoch();
        m_state.currentFile.clear();
        publishLocked(SaveRequest::ordinary, false);
    }
    qCInfo(lcTransfer).noquote() << "job" << m_definition.id << "gave its card back: every main copy is verified";
    if (m_hooks.sourceReleased)
        m_hooks.sourceReleased();
}

void TransferRun::loadMainCopies()
{
    // Only the destinations are checked: the card may be gone.
    TransferError problem = DestinationChecks::destinationsProblem(m_definition.destinations());
    if (!problem.isEmpty())
        throw RunStop::failure(std::move(problem), false);
    const JobRecordsFile::Contents contents = JobRecordsFile::readContents(m_definition.id);
    m_records = contents.records;
    if (mainCopies().empty())
        throw RunStop::failure(ErrorWording::mainCopiesUnknown(contents.path));
}

std::vector<SourceFile> TransferRun::mainCopies() const
{
    // The latest record of each file on the main destination.
    QHash<QByteArray, const FileRecord *> latest;
    QList<QByteArray> order;
    for (const FileRecord &record : m_records) {
        if (record.destinationIndex != 0 || record.outcome == FileOutcome::keptAside)
            continue;
        if (!latest.contains(record.relativePath))
            order.append(record.relativePath);
        latest.insert(record.relativePath, &record);
    }
    std::vector<SourceFile> files;
    for (const QByteArray &relative : std::as_const(order)) {
        const FileRecord &record = *latest.value(relative);
        if (digestIn(record.digests, m_definition.hashAlgorithm).isEmpty())
            continue; // no checksum of the card to hold its copy to
        SourceFile file{.relative = relative, .path = record.destinationPath, .expectedDigests = record.digests};
        if (const auto st = FileOps::lstatPath(file.path))
            file.stat = *st;
        else
            file.vanished = true;
        files.push_back(std::move(file));
    }
    return files;
}

void TransferRun::fillBackups()
{
    releaseSource();
    std::vector<SourceFile> files = mainCopies();
    m_fromMainCopies = true;
    m_passTargets.clear();
    for (int d = 1; d < int(m_destinations.size()); ++d)
        m_passTargets.push_back(d);
    std::int64_t bytes = 0;
    for (const SourceFile &file : files)
        bytes += file.stat.size;
    m_account.setTotalFiles(static_cast<std::int64_t>(files.size()));
    m_account.setTotalBytes(bytes);
    m_account.resetVerified();
    {
        Lock lock(m_mutex);
        m_state.phase = JobPhase::copyingBackups;
        m_copierIdle = false;
        publishLocked(SaveRequest::ordinary, false);
    }
    primeProgress(files);
    checkFreeSpace();
    startCopying();
    copyLoop(files);
}

void TransferRun::checkAgainstCard(CopiedFile &copied)
{
    const DigestList &expected = copied.source.expectedDigests;
    if (expected.empty())
        return;
    const QByteArray card = digestIn(expected, m_definition.hashAlgorithm);
    const QByteArray read = digestIn(copied.digests, m_definition.hashAlgorithm);
    if (!card.isEmpty() && card == read)
        return;
    // The main copy no longer gives what the card gave: its copies are no copies.
    for (const WrittenTarget &target : copied.written) {
        if (!target.plan.unnamed)
            ::unlink(target.plan.temporaryPath.c_str());
    }
    qCWarning(lcTransfer).noquote() << "TRANSFER ERROR: the main copy" << copied.source.path.toDisplay()
                                    << "does not match the card's checksum\n    in job" << m_definition.id;
    throw FileOps::FileError(ErrorWording::mainCopyDiffers().text(), 0, copied.source.path);
}
