#include "core/transfer/transfer_run.h"

#include "core/clips/record_clip_facts.h"
#include "core/manifest/job_manifests.h"
#include "core/transfer/copy_finisher.h"
#include "core/transfer/destination_checks.h"
#include "core/transfer/error_wording.h"
#include "core/transfer/file_copier.h"
#include "core/transfer/job_records_file.h"
#include "core/transfer/second_read.h"
#include "core/transfer/side_copier.h"
#include "core/transfer/source_scan.h"
#include "core/transfer/transfer_filters.h"
#include "core/transfer/transfer_log.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>

namespace {

// Verified when every destination's copy was read back and compared; a file
// kept aside at a destination has no copy there.
bool allVerified(const QList<FileRecord> &records)
{
    return !records.isEmpty()
        && std::all_of(records.cbegin(), records.cend(), [](const FileRecord &record) { return record.verified; });
}

bool keptAsideAnywhere(const QList<FileRecord> &records)
{
    return std::any_of(records.cbegin(), records.cend(),
                       [](const FileRecord &record) { return record.outcome == FileOutcome::keptAside; });
}

// The name a copy got when it is not the source's own: the rule is rename
// and a different file held that name. Found from the names, so a resumed
// run that finds its earlier renamed copy still says so.
std::optional<QString> renamedAs(const QByteArray &relative, const QList<FileRecord> &records)
{
    const QByteArray name = relative.mid(relative.lastIndexOf('/') + 1);
    for (const FileRecord &record : records) {
        if (record.outcome != FileOutcome::keptAside && record.destinationPath.name() != name)
            return QString::fromUtf8(record.destinationPath.name());
    }
    return std::nullopt;
}

// Resets what a run finds out afresh.
void clearForNewRun(JobState &state)
{
    state.totalFiles = state.copiedFiles = state.verifiedFiles = state.totalBytes = state.copiedBytes = 0;
    state.keptAside.clear();
    state.notCopied.clear();
    state.renamed.clear();
    state.failedFiles.clear();
    state.flaggedClips.clear();
    state.indexMismatches.clear();
    state.progress = state.speedBytesPerSec = 0.0;
    state.etaSeconds.reset();
    state.errorMessage.clear();
    state.error = {};
}

} // namespace

TransferRun::TransferRun(Setup setup)
    : m_definition(std::move(setup.definition))
    , m_contextOwner(std::move(setup.context))
    , m_context(*m_contextOwner)
    , m_account(m_context.progress())
    , m_poster(std::move(setup.poster))
    , m_hooks(std::move(setup.hooks))
    , m_keepRecordsFiles(setup.keepRecordsFiles)
    , m_spaceClaims(std::move(setup.spaceClaims))
    , m_state(std::move(setup.state))
{
    m_stopwatch.start();
    // A hold shows at once, and so does its end.
    m_context.setHoldObserver([this](bool) { publish(SaveRequest::throttled, true); });
}

TransferRun::~TransferRun()
{
    m_context.setHoldObserver({});
    if (m_spaceClaims)
        m_spaceClaims->release(this);
}

void TransferRun::execute()
{
    try {
        begin();
        if (sourceReleased()) {
            // The card was given back before the backups were done: they
            // are filled from the main destination, wherever the card is now.
            loadMainCopies();
        } else {
            checkFolders();
            std::vector<SourceFile> files = sizePass(scan());
            m_sourceHistory = SourceHistory::load(m_source);
            primeProgress(files);
            checkFreeSpace();
            startCopying();
            copyLoop(files);
            readSecondTime();
            checkSourceHistory();
        }
        if (m_definition.cascade)
            fillBackups();
        checkClips();
        writeManifests();
        complete();
    } catch (const RunStop &stop) {
        endOn(stop);
    } catch (const std::exception &error) {
        // An error no step expected still ends its job, never leaving it "running".
        qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << QString::fromLocal8Bit(error.what())
                                        << "\n    in the run of job" << m_definition.id;
        endOn(RunStop::failure(ErrorWording::errorFor(error)));
    } catch (...) {
        // Not ours to throw, but it must not take the application down
        // mid-copy: it ends this job as any failure does.
        qCWarning(lcTransfer).noquote() << "TRANSFER ERROR: an unknown exception\n    in the run of job" << m_definition.id;
        endOn(RunStop::failure(ErrorWording::unexpected()));
    }
}

void TransferRun::begin()
{
    m_source = FsPath::fromText(m_definition.source);
    m_destinations.clear();
    for (const QString &destination : m_definition.destinations())
        m_destinations.push_back(FsPath::fromText(destination));
    m_bytesNeeded.assign(m_destinations.size(), 0);
    // A cascading job reads the card into its main destination alone.
    m_passTargets.clear();
    for (int d = 0; d < int(m_destinations.size()); ++d) {
        if (d == 0 || !m_definition.cascade)
            m_passTargets.push_back(d);
    }
    Lock lock(m_mutex);
    // A job that ran before (resumed, retried) finds its own earlier copies;
    // a copy is never older than the run that wrote it (FAT keeps times to 2 s).
    m_earlierRunsSinceNs.reset();
    if (m_state.startedAt > 0)
        m_earlierRunsSinceNs = (m_state.startedAt - 2000) * 1'000'000;
    else if (m_state.copiedBytes > 0 || m_state.copiedFiles > 0)
        m_earlierRunsSinceNs = std::numeric_limits<std::int64_t>::min();
    if (m_state.startedAt == 0)
        m_state.startedAt = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t releasedAt = m_state.sourceReleasedAt;
    clearForNewRun(m_state);
    m_state.sourceReleasedAt = m_definition.cascade ? releasedAt : 0;
    m_firstFailure = {};
    m_state.status = TransferStatus::running;
    m_state.phase = JobPhase::scanning;
    publishLocked(SaveRequest::ordinary, false);
}

void TransferRun::checkFolders()
{
    const auto source = FileOps::statPath(m_source);
    if (!source || !source->isDirectory())
        throw RunStop::failure(ErrorWording::sourceFolderNotFound());
    TransferError problem = DestinationChecks::foldersProblem(m_definition.source, m_definition.destinations());
    if (!problem.isEmpty())
        throw RunStop::failure(std::move(problem), false);
}

QList<QByteArray> TransferRun::scan()
{
    QList<QByteArray> listed;
    const auto wanted = [&](const QByteArray &relative) {
        return TransferFilters::passes(m_definition.includeExtensions, m_definition.excludeFolders, relative);
    };
    // Files safe already are not copied again (nor counted).
    QSet<QByteArray> alreadySafe;
    for (const QString &path : m_definition.alreadySafe)
        alreadySafe.insert(path.toUtf8());
    // Entries that are no files are not copied, and are named; one whose
    // type cannot be read fails the job.
    QList<NotCopiedEntry> notCopied;
    bool unreadable = false;
    const SourceScan::Result result = SourceScan::list(
        m_source, {.keepGoing = [this] { return !m_context.stopRequested(); }, // a pause holds after the listing
                   .onFile = [&](const QByteArray &relative) {
                       if (wanted(relative) && !alreadySafe.contains(relative))
                           listed.append(relative);
                   },
                   .onOther = [&](const SourceScan::OtherEntry &entry) {
                       if (!wanted(entry.relative) && !entry.unreadable)
                           return;
                       notCopied.append({.path = QString::fromUtf8(entry.relative), .reason = entry.reason});
                       unreadable = unreadable || entry.unreadable;
                   },
                   .typeReadError = m_hooks.sourceTypeReadError});
    {
        Lock lock(m_mutex);
        m_state.notCopied = notCopied;
    }
    if (result == SourceScan::Result::stopped)
        m_context.stopNow();
    if (result == SourceScan::Result::failed || unreadable)
        throw RunStop::failure(ErrorWording::sourceFolderUnreadable());
    m_account.setTotalFiles(listed.size());
    publish(SaveRequest::ordinary);
    return listed;
}

std::vector<SourceFile> TransferRun::sizePass(const QList<QByteArray> &listed)
{
    std::vector<SourceFile> files;
    files.reserve(static_cast<std::size_t>(listed.size()));
    std::int64_t sum = 0;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        checkPoint();
        SourceFile file{.relative = listed[i], .path = m_source / listed[i]};
        if (const auto st = FileOps::lstatPath(file.path))
            file.stat = *st;
        else
            file.vanished = true;
        sum += file.stat.size;
        files.push_back(std::move(file));
        if (i % 60 == 0) {
            m_account.setTotalBytes(sum);
            publishProgress();
        }
    }
    m_account.setTotalBytes(sum);
    return files;
}

void TransferRun::primeProgress(std::vector<SourceFile> &files)
{
    const std::vector<HashAlgorithm> digests = digestsWanted();
    m_planner.emplace(FilePlanner::Settings{.sortMode = m_definition.sortMode,
                                            .duplicateAction = m_definition.duplicateAction,
                                            .compareInFull = !digests.empty(),
                                            .algorithms = digests.empty() ? std::vector{m_definition.hashAlgorithm} : digests,
                                            .earlierRunsSinceNs = m_earlierRunsSinceNs},
                      m_context,
                      [this] {
                          if (m_sideCopier)
                              m_sideCopier->drain();
                          if (m_finisher)
                              m_finisher->finishAll();
                      });
    // Under a destination folder that does not exist yet nothing is there:
    // a first import of a card skips this pass.
    std::vector<bool> rootExists;
    for (const FsPath &root : m_destinations)
        rootExists.push_back(FileOps::statPath(root).has_value());
    std::fill(m_bytesNeeded.begin(), m_bytesNeeded.end(), 0);
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        checkPoint();
        SourceFile &file = files[i];
        // A file is as far as its least advanced copy among those this
        // pass writes; the room needed counts every destination.
        file.primedBytes = file.stat.size;
        file.primedAsDone = !file.vanished;
        for (std::size_t d = 0; d < m_destinations.size(); ++d) {
            bool whole = false;
            const std::int64_t there = file.vanished || !rootExists[d]
                ? 0
                : m_planner->bytesAlreadyThere(file, m_destinations[d], &whole);
            m_bytesNeeded[d] += std::max<std::int64_t>(0, file.stat.size - there);
            if (!writesInThisPass(int(d)))
                continue;
            file.primedBytes = std::min(file.primedBytes, there);
            file.primedAsDone = file.primedAsDone && whole;
        }
        bytes += file.primedBytes;
        count += file.primedAsDone ? 1 : 0;
        if (i % 60 == 0) {
            m_account.setDone(count, bytes);
            publishProgress();
        }
    }
    m_account.setDone(count, bytes);
}

void TransferRun::checkFreeSpace()
{
    QList<DestinationChecks::SpaceNeed> needs;
    const QStringList destinations = m_definition.destinations();
    for (std::size_t d = 0; d < m_destinations.size(); ++d)
        needs.append({destinations[static_cast<qsizetype>(d)], m_bytesNeeded[d]});
    TransferError problem = m_spaceClaims ? m_spaceClaims->checkAndClaim(this, needs, m_account)
                                          : DestinationChecks::freeSpaceProblem(needs);
    if (!problem.isEmpty())
        throw RunStop::failure(std::move(problem));
}

void TransferRun::startCopying()
{
    {
        Lock lock(m_mutex);
        m_stopwatch.restart();
        m_meter.start(m_account.copiedBytes());
        publishLocked(SaveRequest::ordinary, false);
    }
    if (m_hooks.beforeCopying && !m_fromMainCopies)
        m_hooks.beforeCopying();
}

bool TransferRun::writesInThisPass(int destination) const
{
    return std::find(m_passTargets.cbegin(), m_passTargets.cend(), destination) != m_passTargets.cend();
}

std::vector<TargetPlan> TransferRun::planThisPass(const SourceFile &file)
{
    std::vector<FsPath> roots;
    for (const int d : m_passTargets)
        roots.push_back(m_destinations[static_cast<std::size_t>(d)]);
    std::vector<TargetPlan> targets = m_planner->plan(file, roots);
    for (TargetPlan &target : targets)
        target.destinationIndex = m_passTargets[static_cast<std::size_t>(target.destinationIndex)];
    return targets;
}

void TransferRun::copyLoop(std::vector<SourceFile> &files)
{
    CopyFinisher finisher({.verify = verifiesThisPass(),
                           .algorithm = m_definition.hashAlgorithm,
                           .jobId = m_definition.id,
                           .destinations = m_definition.destinations()},
                          {.keepGoing = [this] { return m_context.keepGoing(); },
                           .verifying = [this](const SourceFile &file, const FsPath &copy) { showVerifying(file, copy); },
                           .finished = [this](const std::vector<CopyFinisher::FinishedFile> &files) {
                               filesFinished(files);
                           },
                           .copyAgain = [this](const SourceFile &file, TargetPlan target) {
                               return copyAgain(file, std::move(target));
                           }});
    m_finisher = &finisher;
    struct Reset
    {
        CopyFinisher *&finisher;
        SideCopier *&side;
        ~Reset()
        {
            finisher = nullptr;
            side = nullptr;
        }
    } reset{m_finisher, m_sideCopier};

    FileCopier::BeforeRead beforeRead;
    if (m_hooks.beforeRead || m_hooks.sourceReadError) {
        beforeRead = [hooks = m_hooks](const SourceFile &file) {
            if (hooks.beforeRead)
                hooks.beforeRead();
            if (const auto code = hooks.sourceReadError ? hooks.sourceReadError(file.relative) : std::nullopt)
                throw FileOps::FileError("read", file.path, *code);
        };
    }
    const FileCopier::ChunkPoint atChunk = [this](std::int64_t bytes, const FileCopier::Settle &settle) {
        return chunkPoint(bytes, settle);
    };
    FileCopier copier(atChunk, beforeRead, m_hooks.afterSourceRead);
    copier.setReadsClipFacts(true);
    // Tests that step through reads and chunks see them on one thread, in order.
    const bool hooked = beforeRead || m_hooks.afterSourceRead || m_hooks.afterChunk;
    std::optional<SideCopier> side;
    // A copy of a copy is checked against the card's checksum before it is
    // handed on: on this thread.
    if (!hooked && !m_fromMainCopies && std::thread::hardware_concurrency() > 1) {
        side.emplace(atChunk,
                     [&finisher](CopiedFile file) { return finisher.add(std::move(file)); },
                     [this](const SourceFile &file, const std::exception &error) { return fileFailed(file, error); });
        side->setReadsClipFacts(true);
        m_sideCopier = &*side;
    }

    for (SourceFile &file : files) {
        if (side && side->stopped())
            stopped();
        checkPoint();
        copyFile(file, copier, finisher);
    }
    if (side) {
        side->drain();
        if (side->stopped())
            stopped();
    }
    {
        Lock lock(m_mutex);
        m_copierIdle = true;
        if (verifiesThisPass() && !finisher.failed()) {
            m_state.phase = JobPhase::verifying;
            publishLocked(SaveRequest::throttled, false);
        }
    }
    if (!finisher.finishAll())
        stopped();
}

void TransferRun::copyFile(SourceFile &file, FileCopier &copier, CopyFinisher &finisher)
{
    try {
        if (file.vanished)
            throw FileOps::FileError("open", file.path, ENOENT);
        std::vector<TargetPlan> targets = planThisPass(file);
        accountPlanned(file, targets);
        if (m_sideCopier && SideCopier::takes(targets) && m_sideCopier->offer(file, targets, digestsWanted()))
            return;
        std::optional<CopiedFile> copied = copier.copy(file, std::move(targets), digestsWanted());
        if (!copied)
            stopped();
        checkAgainstCard(*copied);
        if (!finisher.add(std::move(*copied)))
            stopped();
    } catch (const std::exception &error) {
        if (!fileFailed(file, error))
            failOn(file, error);
    }
}

void TransferRun::stopped()
{
    if (m_sideCopier) {
        m_sideCopier->drain();
        if (const auto stop = m_sideCopier->stopped(); stop && stop->error) {
            // What the side thread met ends the run as it would have on this one.
            try {
                std::rethrow_exception(stop->error);
            } catch (const std::exception &error) {
                failOn(stop->file, error);
            }
        }
    }
    if (m_finisher && m_finisher->failed())
        throw RunStop::failure(m_finisher->failure());
    // Finishing also stops when the engine shuts down: then the job keeps
    // its status and resumes at the next start.
    m_context.stopNow();
}

void TransferRun::failOn(const SourceFile &file, const std::exception &error)
{
    // The files already written keep their copies.
    if (m_sideCopier) {
        m_sideCopier->stop();
        m_sideCopier->drain();
    }
    if (m_finisher)
        m_finisher->finishAll();
    TransferError failure = failureAt(file, error);
    logFailure(error, failure.place);
    throw RunStop::failure(std::move(failure));
}

bool TransferRun::fileFailed(const SourceFile &file, const std::exception &error)
{
    const auto *fileError = dynamic_cast<const FileOps::FileError *>(&error);
    if (!fileError || fileError->path() != file.path)
        return false;
    // A card pulled from its reader (or, for the backups, a main
    // destination unplugged) fails every file the same way: that ends the
    // run at once instead of naming every file.
    const auto source = FileOps::statPath(m_fromMainCopies ? m_destinations.front() : m_source);
    if (!source || !source->isDirectory())
        return false;
    const TransferError failure = failureAt(file, error);
    logFailure(error, failure.place);
    addFailedFile(file, failure);
    publish(SaveRequest::ordinary);
    return true;
}

void TransferRun::addFailedFile(const SourceFile &file, const TransferError &error)
{
    Lock lock(m_mutex);
    if (m_state.failedFiles.isEmpty())
        m_firstFailure = error;
    m_state.failedFiles.append({.path = QString::fromUtf8(file.relative), .reason = error.message(severalDestinations())});
}

std::optional<WrittenTarget> TransferRun::copyAgain(const SourceFile &file, TargetPlan target)
{
    target.resumeFrom = 0;
    // Its bytes were counted the first time: this copy counts none.
    FileCopier copier([this](std::int64_t, const FileCopier::Settle &settle) { return m_context.keepGoing(settle); });
    std::optional<CopiedFile> copied = copier.copy(file, {std::move(target)}, {m_definition.hashAlgorithm});
    if (!copied || copied->written.empty())
        return std::nullopt;
    WrittenTarget &written = copied->written.front();
    FileOps::flushFileSystem(written.file.fd(), written.plan.temporaryPath);
    return std::move(written);
}

TransferError TransferRun::failureAt(const SourceFile &file, const std::exception &error) const
{
    const auto *fileError = dynamic_cast<const FileOps::FileError *>(&error);
    return ErrorWording::errorFor(error, {.file = file.path.toDisplay(),
                                          .destination = fileError ? destinationHolding(fileError->path()) : QString()});
}

std::vector<HashAlgorithm> TransferRun::digestsWanted() const
{
    std::vector<HashAlgorithm> algorithms;
    // A cascading job checks its backups against the card's checksum.
    if (m_definition.verifyCopies || m_definition.writeManifest || m_definition.secondRead || m_definition.cascade)
        algorithms.push_back(m_definition.hashAlgorithm);
    if (m_definition.writeManifest && m_definition.hashAlgorithm != HashAlgorithm::xxh64
        && m_definition.hashAlgorithm != HashAlgorithm::xxh128)
        algorithms.push_back(HashAlgorithm::xxh128);
    // A history of the source's own is checked with the formats it records.
    for (const HashAlgorithm algorithm : m_sourceHistory.algorithms()) {
        if (std::find(algorithms.begin(), algorithms.end(), algorithm) == algorithms.end())
            algorithms.push_back(algorithm);
    }
    return algorithms;
}

QString TransferRun::destinationHolding(const FsPath &path) const
{
    for (std::size_t d = 0; d < m_destinations.size(); ++d) {
        const QByteArray root = m_destinations[d].withoutTrailingSlash().bytes();
        if (path.bytes() == root || path.bytes().startsWith(root + '/'))
            return m_definition.destinations().value(static_cast<qsizetype>(d));
    }
    return {};
}

void TransferRun::accountPlanned(SourceFile &file, const std::vector<TargetPlan> &targets)
{
    // What priming guessed from sizes alone is put right by what planning
    // found; a file is as far as its least advanced copy.
    std::int64_t done = file.stat.size;
    for (const TargetPlan &target : targets)
        done = std::min(done, target.writes() ? target.resumeFrom : file.stat.size);
    m_account.addCopiedBytes(done - file.primedBytes);
    file.primedBytes = done;
    Lock lock(m_mutex);
    m_state.phase = JobPhase::copying;
    m_state.currentFile = file.path.toDisplay();
    publishLocked(SaveRequest::throttled, false);
}

bool TransferRun::chunkPoint(std::int64_t bytesJustWritten, const FileCopier::Settle &settle)
{
    if (bytesJustWritten > 0) {
        m_account.addCopiedBytes(bytesJustWritten);
        if (m_hooks.afterChunk)
            m_hooks.afterChunk(m_account.copiedBytes());
        publishProgress();
    }
    if (m_finisher && m_finisher->failed())
        return false;
    return m_context.keepGoing(settle);
}

void TransferRun::checkPoint()
{
    if (m_finisher && m_finisher->failed())
        stopped();
    m_context.checkPoint();
}

void TransferRun::logFailure(const std::exception &error, const ErrorPlace &place) const
{
    qCWarning(lcTransfer).noquote() << "TRANSFER ERROR:" << QString::fromLocal8Bit(error.what()) << "\n    in job"
                                    << m_definition.id << "at file" << place.file;
}

void TransferRun::filesFinished(const std::vector<CopyFinisher::FinishedFile> &files)
{
    QList<FileRecord> records;
    for (const CopyFinisher::FinishedFile &file : files) {
        QList<FileRecord> fileRecords = file.records;
        RecordClipFacts::completeFromCopy(fileRecords);
        if (m_hooks.afterFileRecorded)
            m_hooks.afterFileRecorded(fileRecords);
        records.append(fileRecords);
    }
    QString recordsProblem;
    if (m_keepRecordsFiles)
        JobRecordsFile::append(m_definition.id, records, &recordsProblem);
    m_records.append(records);
    for (const CopyFinisher::FinishedFile &file : files) {
        if (!file.failure.isEmpty()) {
            // Its good copies keep their records; it is not done.
            addFailedFile(file.source, file.failure);
            if (file.source.primedAsDone)
                m_account.addCopiedFiles(-1);
            continue;
        }
        // A file kept aside is not done: it is named instead.
        const bool keptAside = keptAsideAnywhere(file.records);
        const auto as = renamedAs(file.source.relative, file.records);
        if (keptAside || as) {
            Lock lock(m_mutex);
            if (keptAside)
                m_state.keptAside.append(QString::fromUtf8(file.source.relative));
            if (as)
                m_state.renamed.append({.path = QString::fromUtf8(file.source.relative), .as = *as});
        }
        if (!file.source.primedAsDone && !keptAside)
            m_account.addCopiedFiles(1);
        else if (file.source.primedAsDone && keptAside)
            m_account.addCopiedFiles(-1);
        if (allVerified(file.records))
            m_account.addVerifiedFile();
    }
    m_poster.records(records, recordsProblem);
    publish(SaveRequest::throttled, true);
}

void TransferRun::showVerifying(const SourceFile &file, const FsPath &copy)
{
    if (m_hooks.beforeVerify)
        m_hooks.beforeVerify(copy.toDisplay());
    Lock lock(m_mutex);
    if (!m_copierIdle)
        return; // the screens keep showing the copy that is going on
    m_state.phase = JobPhase::verifying;
    m_state.currentFile = file.path.toDisplay();
    publishLocked(SaveRequest::throttled, false);
}

void TransferRun::readSecondTime()
{
    if (!m_definition.secondRead)
        return;
    const auto mismatches = SecondRead::check(m_source, m_records,
                                              {.algorithm = m_definition.hashAlgorithm,
                                               .keepGoing = [this] { return m_context.keepGoing(); },
                                               .reading = [this](const FsPath &path) {
                                                   Lock lock(m_mutex);
                                                   m_state.phase = JobPhase::verifying;
                                                   m_state.currentFile = path.toDisplay();
                                                   publishLocked(SaveRequest::throttled, false);
                                               }});
    if (!mismatches)
        m_context.stopNow();
    for (const SecondRead::Mismatch &mismatch : *mismatches)
        addFailedFile({.relative = mismatch.relativePath, .path = m_source / mismatch.relativePath}, mismatch.error);
    if (!mismatches->empty())
        publish(SaveRequest::ordinary);
}

void TransferRun::checkSourceHistory()
{
    if (m_sourceHistory.isEmpty())
        return;
    const std::vector<SecondRead::Mismatch> changed = m_sourceHistory.check(m_source, m_records);
    for (const SecondRead::Mismatch &mismatch : changed)
        addFailedFile({.relative = mismatch.relativePath, .path = m_source / mismatch.relativePath}, mismatch.error);
    if (!changed.empty())
        publish(SaveRequest::ordinary);
}

void TransferRun::writeManifests()
{
    if (!m_definition.writeManifest)
        return;
    TransferJob finished;
    {
        Lock lock(m_mutex);
        finished = TransferJob(m_definition, snapshot());
    }
    // The report beside the manifests shows the job as it ends.
    settleEnd(finished.state());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (std::size_t d = 0; d < m_destinations.size(); ++d) {
        try {
            JobManifests::write(finished, static_cast<int>(d), m_records, now);
        } catch (const FileOps::FileError &error) {
            const ErrorPlace place{.file = error.path().toDisplay(),
                                   .destination = m_definition.destinations().value(static_cast<qsizetype>(d))};
            logFailure(error, place);
            throw RunStop::failure(ErrorWording::manifestNotWritten(error, place));
        }
    }
}

void TransferRun::settleEnd(JobState &state) const
{
    state.currentFile.clear();
    state.finishedAt = QDateTime::currentMSecsSinceEpoch();
    if (!state.failedFiles.isEmpty()) {
        state.status = TransferStatus::failed;
        state.phase = JobPhase::failed;
        state.error = m_firstFailure;
        state.errorMessage = state.failedFiles.front().reason;
        return;
    }
    state.progress = 1.0;
    state.etaSeconds = 0;
    // A file kept aside was neither copied nor verified.
    state.phase = m_definition.verifyCopies && state.keptAside.isEmpty() ? JobPhase::completedVerified : JobPhase::completed;
    state.status = TransferStatus::completed;
}

void TransferRun::complete()
{
    Lock lock(m_mutex);
    m_state = snapshot();
    if (!m_state.failedFiles.isEmpty())
        m_meter.update(m_state, m_stopwatch.elapsed(), true);
    settleEnd(m_state);
    m_poster.state(m_state, SaveRequest::ordinary);
}

void TransferRun::endOn(const RunStop &stop)
{
    if (stop.reason == RunStop::Reason::shuttingDown || stop.reason == RunStop::Reason::abandoned)
        return; // the job keeps its status: it resumes at the next start, or is no longer the run's
    Lock lock(m_mutex);
    m_state = snapshot();
    m_meter.update(m_state, m_stopwatch.elapsed(), true);
    const TransferError error = stop.reason == RunStop::Reason::failed ? stop.error : ErrorWording::cancelled();
    m_state.status = stop.reason == RunStop::Reason::failed ? TransferStatus::failed : TransferStatus::cancelled;
    m_state.phase = stop.reason == RunStop::Reason::failed ? JobPhase::failed : JobPhase::cancelled;
    m_state.error = error;
    m_state.errorMessage = error.message(severalDestinations() && stop.messageNamesDestination);
    m_state.currentFile.clear();
    m_state.finishedAt = QDateTime::currentMSecsSinceEpoch();
    m_poster.state(m_state, SaveRequest::ordinary);
}

JobState TransferRun::snapshot() const
{
    JobState state = m_state;
    const ProgressAccount::Figures figures = m_account.figures();
    state.totalFiles = figures.totalFiles;
    state.totalBytes = figures.totalBytes;
    state.copiedFiles = figures.copiedFiles;
    state.copiedBytes = figures.copiedBytes;
    state.verifiedFiles = figures.verifiedFiles;
    // The fraction done always goes with the byte count shown beside it.
    state.progress = state.totalBytes == 0 ? 0.0
                                           : static_cast<double>(state.copiedBytes) / static_cast<double>(state.totalBytes);
    if (m_context.pauseRequested()) {
        state.status = TransferStatus::paused;
        state.phase = JobPhase::paused;
    }
    return state;
}

void TransferRun::publish(SaveRequest request, bool force)
{
    Lock lock(m_mutex);
    publishLocked(request, force);
}

void TransferRun::publishLocked(SaveRequest request, bool force)
{
    sample(force);
    m_poster.state(snapshot(), request);
}

void TransferRun::publishProgress()
{
    Lock lock(m_mutex);
    if (sample(false))
        m_poster.state(snapshot(), SaveRequest::throttled);
}

bool TransferRun::sample(bool force)
{
    const ProgressAccount::Figures figures = m_account.figures();
    m_state.copiedBytes = figures.copiedBytes;
    m_state.totalBytes = figures.totalBytes;
    return m_meter.update(m_state, m_stopwatch.elapsed(), force);
}
