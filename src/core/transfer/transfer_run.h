#pragma once

#include "core/io/file_ops.h"
#include "core/transfer/copy_finisher.h"
#include "core/transfer/file_plan.h"
#include "core/transfer/job_notifier.h"
#include "core/transfer/progress_meter.h"
#include "core/transfer/run_context.h"
#include "core/transfer/source_history.h"
#include "core/transfer/space_claims.h"
#include "core/transfer/transfer_hooks.h"
#include "core/transfer/transfer_job.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One run of one job: checks, scan, size pass, priming, the free-space check,
// then every file planned, copied and handed to the finishing thread, which
// flushes, verifies and names the copies. The run owns its job's state while
// it runs (its own thread, the side copier and the finishing threads change
// it under the run's lock) and posts copies of it to the engine; a step that
// cannot go on throws RunStop, caught once where the run ends.
class TransferRun
{
public:
    struct Setup
    {
        JobDefinition definition;
        JobState state;
        std::shared_ptr<RunContext> context;
        JobNotifier::Poster poster;
        TransferHooks hooks = {};
        // Append each file's records to the job's file in the data folder.
        bool keepRecordsFiles = false;
        // What the runs beside this one still need on each drive.
        std::shared_ptr<SpaceClaims> spaceClaims = {};
    };

    explicit TransferRun(Setup setup);
    ~TransferRun();

    // Returns when the job ended (completed, failed or cancelled: its last
    // state posted), or when the run was stopped without ending it (a
    // shutdown, or given up on). Never throws.
    void execute();

private:
    using Lock = std::unique_lock<std::mutex>;

    void begin();
    void checkFolders();
    QList<QByteArray> scan();
    std::vector<SourceFile> sizePass(const QList<QByteArray> &listed);
    void primeProgress(std::vector<SourceFile> &files);
    void checkFreeSpace();
    // Restarts the stopwatch and the meter as the copying begins.
    void startCopying();
    void copyLoop(std::vector<SourceFile> &files);
    // The plans of `file` for the destinations this pass writes, each with
    // its index in the job's list.
    std::vector<TargetPlan> planThisPass(const SourceFile &file);
    bool writesInThisPass(int destination) const;
    // The main copies are verified whether or not the job verifies: a
    // cascading job gives the card back on their word.
    bool verifiesThisPass() const { return m_definition.verifyCopies || (m_definition.cascade && !m_fromMainCopies); }

    // Cascading (transfer_run_cascade.cpp).
    bool sourceReleased() const;
    // Gives the card back once every main copy is verified, or keeps it
    // when a file of it is not there whole (failed, kept aside).
    void releaseSource();
    // Fills the backups from the main destination's verified copies.
    void fillBackups();
    // After a restart past the release: the main copies, from the records.
    void loadMainCopies();
    // The main copies to fill the backups from, with the card's digests.
    std::vector<SourceFile> mainCopies() const;
    // A copy of a copy must have the card's digests; when it has not, its
    // written copies go and the file fails (it costs only that file).
    void checkAgainstCard(CopiedFile &copied);
    void copyFile(SourceFile &file, class FileCopier &copier, CopyFinisher &finisher);
    // With the job's second read: every file read again and compared with
    // the first read; a file that differs is named among those that could
    // not be copied.
    void readSecondTime();
    // With a history of the source's own: every file it lists that the copy
    // read must still match it; one that does not is named as changed.
    void checkSourceHistory();
    // The clips' picture check and the card's own index, after the copies
    // (transfer_run_clips.cpp).
    void checkClips();
    void writeManifests();
    void complete();
    // The job ends as `stop` says: cancelled or failed, or not at all (a
    // shutdown or given up on: the job keeps its status).
    void endOn(const RunStop &stop);

    // A check point between steps: a failure of finishing, a cancel, a pause.
    void checkPoint();
    // The copier's point before every chunk: counts the bytes; false stops.
    bool chunkPoint(std::int64_t bytesJustWritten, const FileCopier::Settle &settle);
    // Throws the RunStop that stopped a part of the run: finishing's failure,
    // the side copier's, or the stop asked of the context.
    [[noreturn]] void stopped();
    // Ends the run failed by `error` at `file`, once the copies already
    // written are finished.
    [[noreturn]] void failOn(const SourceFile &file, const std::exception &error);
    // A failure that costs one file: `error` concerns the source file itself
    // (unreadable, gone, no longer a regular file, changed while read) and the
    // source is still there. The file is named in the job and the run goes on;
    // false when the failure is not of that kind and must end the run.
    bool fileFailed(const SourceFile &file, const std::exception &error);
    // `error` met at `file`, and where it happened.
    TransferError failureAt(const SourceFile &file, const std::exception &error) const;
    void logFailure(const std::exception &error, const ErrorPlace &place) const;
    // Names `file` among those that could not be copied; the first one's
    // reason becomes the job's failure when it ends.
    void addFailedFile(const SourceFile &file, const TransferError &error);
    // Writes `file` once more to `target` alone, from the source, as a copy
    // that did not read back as written is replaced. Runs on the finishing
    // thread; nullopt on a cancel. Throws FileOps::FileError.
    std::optional<WrittenTarget> copyAgain(const SourceFile &file, TargetPlan target);
    // The digests each copy computes from the source's bytes: the job's hash
    // when copies are verified, manifests written or the source read a second
    // time, and an xxHash too when
    // manifests need one their format knows.
    std::vector<HashAlgorithm> digestsWanted() const;
    // The destination `path` lies in, as the job names it; empty when none.
    QString destinationHolding(const FsPath &path) const;
    bool severalDestinations() const { return m_destinations.size() > 1; }
    void accountPlanned(SourceFile &file, const std::vector<TargetPlan> &targets);
    void filesFinished(const std::vector<CopyFinisher::FinishedFile> &files);
    void showVerifying(const SourceFile &file, const FsPath &copy);
    // How the job ends once every file was handled: completed, or failed
    // when some files could not be copied.
    void settleEnd(JobState &state) const;

    // The job as it is now: the state with the account's figures and the
    // pause asked for (lock held).
    JobState snapshot() const;
    // Posts the job's state; `force` refreshes speed and time left even
    // within their sampling interval.
    void publish(SaveRequest request, bool force = false);
    void publishLocked(SaveRequest request, bool force); // lock held
    // Posts the job's progress when speed and time left are due for a
    // sample (every 250 ms), so the bytes of every chunk cost no post.
    void publishProgress();
    // Takes the account's bytes into the state and samples speed and time
    // left when due or forced; true when it sampled (lock held).
    bool sample(bool force);

    const JobDefinition m_definition;
    std::shared_ptr<RunContext> m_contextOwner;
    RunContext &m_context;
    ProgressAccount &m_account;
    const JobNotifier::Poster m_poster;
    const TransferHooks m_hooks;
    const bool m_keepRecordsFiles;
    const std::shared_ptr<SpaceClaims> m_spaceClaims;

    mutable std::mutex m_mutex; // guards m_state, m_meter, m_copierIdle and m_firstFailure
    JobState m_state;
    ProgressMeter m_meter;
    bool m_copierIdle = false;  // only finishing is left
    TransferError m_firstFailure; // where the first failed file failed

    std::optional<std::int64_t> m_earlierRunsSinceNs; // see FilePlanner::Settings
    FsPath m_source;
    std::vector<FsPath> m_destinations; // the main one first
    std::vector<std::int64_t> m_bytesNeeded; // per destination, found by priming
    std::vector<int> m_passTargets; // the destinations this pass writes, by index
    bool m_fromMainCopies = false;  // this pass reads the main copies, not the card
    QElapsedTimer m_stopwatch;
    std::optional<FilePlanner> m_planner;
    CopyFinisher *m_finisher = nullptr;       // while the copy loop runs
    class SideCopier *m_sideCopier = nullptr; // while the copy loop runs, when there is one
    QList<FileRecord> m_records;              // finishing thread only, until the run ends
    SourceHistory m_sourceHistory;            // loaded before the copy; read-only after
};
