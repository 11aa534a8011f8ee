#include "copy_command.h"

#include "console.h"
#include "interrupt_watcher.h"
#include "job_report.h"

#include "core/catalog/catalog_recorder.h"
#include "core/catalog/catalog_writer.h"
#include "core/presets/destination_template.h"
#include "core/transfer/awake_while_copying.h"
#include "core/transfer/job_notes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The app hands the engine absolute paths from its folder picker; do the same
// so relative arguments behave and the JSON output names real folders.
QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void writeOut(const QByteArray &bytes)
{
    Console::print(stdout, bytes);
}

void writeErr(const QString &text)
{
    Console::print(stderr, text.toLocal8Bit());
}

// Progress reports go out at most this often, like the app's own updates.
constexpr qint64 reportIntervalMs = 250;

} // namespace

AddJobRequest copyJobRequest(const CopyArguments &arguments, const std::optional<TransferPreset> &preset,
                             QString *error)
{
    AddJobRequest request;
    request.source = absolutePath(arguments.source);
    request.startNow = true;
    if (preset) {
        request.duplicateAction = preset->duplicateAction;
        request.sortMode = preset->sortMode;
        request.includeExtensions = preset->includeExtensions;
        request.excludeFolders = preset->excludeFolders;
    }
    request.duplicateAction = arguments.duplicateAction.value_or(request.duplicateAction);
    request.sortMode = arguments.sortMode.value_or(request.sortMode);
    request.includeExtensions = arguments.includeExtensions.value_or(request.includeExtensions);
    request.excludeFolders = arguments.excludeFolders.value_or(request.excludeFolders);

    if (preset) {
        request.hashAlgorithm = preset->hashAlgorithm;
        request.writeManifest = preset->writeManifest;
        request.verifyCopies = preset->verifyCopies;
        request.pictureCheck = preset->pictureCheck;
    }
    // --verify asks for verification whatever the preset says; without it the
    // preset's choice stands, and a preset without one leaves it off.
    if (arguments.verify)
        request.verifyCopies = true;
    request.hashAlgorithm = arguments.hash.value_or(request.hashAlgorithm);
    request.writeManifest = request.writeManifest || arguments.manifest;
    request.secondRead = arguments.secondRead;
    request.pictureCheck = arguments.pictureCheck.value_or(request.pictureCheck);
    request.cascade = arguments.cascade || (preset && preset->cascade);
    if (!arguments.backups.isEmpty()) {
        for (const QString &backup : arguments.backups)
            request.backupDestinations.append(absolutePath(backup));
    } else if (preset) {
        for (const QString &backup : DestinationTemplate::presetBackupDestinations(*preset, request.source))
            request.backupDestinations.append(absolutePath(backup));
    }

    if (arguments.destination) {
        request.destination = absolutePath(*arguments.destination);
    } else if (preset) {
        // The destination the app's transfer card would fill in for this source.
        const std::optional<QString> destination = DestinationTemplate::presetDestination(*preset, request.source);
        if (!destination)
            *error = QStringLiteral("preset '%1' has no base destination: give a DESTINATION").arg(preset->name);
        else
            request.destination = absolutePath(*destination);
    }
    return request;
}

namespace {

// One job from addJob to its end: reports progress no more than every 250 ms
// (the latest state wins; none is held back longer than that), prints the end
// and stops the event loop with the exit code.
class CopyRun : public QObject
{
public:
    CopyRun(TransferEngine &engine, bool json, bool records)
        : m_engine(engine)
        , m_json(json)
        , m_liveLine(!json && isatty(STDERR_FILENO))
    {
        if (records) {
            connect(&m_engine, &TransferEngine::filesRecorded, this,
                    [](const QString &, const QList<FileRecord> &finished) {
                        for (const FileRecord &record : finished)
                            writeOut(JobReport::recordLine(record) + '\n');
                    });
        }
        m_reportTimer.setSingleShot(true);
        connect(&m_reportTimer, &QTimer::timeout, this, [this] { report(); });
        connect(&m_engine, &TransferEngine::changed, this, &CopyRun::onChanged);
        connect(&m_engine, &TransferEngine::sourceReleased, this, &CopyRun::onSourceReleased);
        connect(&m_interrupts, &InterruptWatcher::interrupted, this, [this] {
            m_interrupted = true;
            m_engine.cancelJob(m_jobId);
        });
    }

    void start(const AddJobRequest &request)
    {
        m_wallClock.start();
        m_jobId = m_engine.addJob(request);
    }

    int exitCode() const { return m_exitCode; }

private:
    void onChanged()
    {
        if (m_finished)
            return;
        for (const TransferJob &job : m_engine.jobs()) {
            if (job.id != m_jobId)
                continue;
            m_latest = job;
            if (job.isHistory())
                finish();
            else if (!m_sinceReport.isValid() || m_sinceReport.elapsed() >= reportIntervalMs)
                report();
            else if (!m_reportTimer.isActive())
                m_reportTimer.start(static_cast<int>(reportIntervalMs - m_sinceReport.elapsed()));
            return;
        }
    }

    // A cascading job's card is no longer needed: said at once, apart from
    // the progress reports.
    void onSourceReleased(const QString &id)
    {
        const std::optional<TransferJob> job = m_engine.job(id);
        if (id != m_jobId || !job)
            return;
        if (m_json)
            writeOut(JobReport::sourceReleasedLine(*job) + '\n');
        else
            writeOut(JobReport::sourceReleasedText(*job).toLocal8Bit());
    }

    void report()
    {
        if (m_finished)
            return;
        if (m_json)
            writeOut(JobReport::jsonLine(m_latest) + '\n');
        else if (m_liveLine)
            writeErr(QStringLiteral("\r") + JobReport::progressLine(m_latest) + QStringLiteral("\x1b[K"));
        m_sinceReport.restart();
    }

    void finish()
    {
        m_finished = true;
        m_reportTimer.stop();
        const TransferJob &job = m_latest;
        if (m_json)
            writeOut(JobReport::jsonLine(job) + '\n');
        if (m_liveLine)
            writeErr(QStringLiteral("\r\x1b[K"));
        const QString summary = JobReport::summaryLine(job, m_wallClock.elapsed());
        // Every file not copied is named under the summary, on its stream.
        const QString notes = JobReport::notesText(job);
        switch (job.status) {
        case TransferStatus::completed:
            // A flagged clip is copied as the card held it; a script must
            // not format the card on a bare 0 either.
            m_exitCode = JobNotes::leftSomethingOut(job) || !job.flaggedClips.isEmpty() ? ExitCode::leftSomethingOut
                                                                                        : ExitCode::completed;
            if (!m_json)
                writeOut((summary + QLatin1Char('\n') + notes).toLocal8Bit());
            break;
        case TransferStatus::cancelled:
            m_exitCode = m_interrupted ? ExitCode::interrupted : ExitCode::failed;
            writeErr(summary + QLatin1Char('\n') + notes);
            break;
        default:
            m_exitCode = ExitCode::failed;
            writeErr(QStringLiteral("tovanel-cli: %1\n").arg(job.errorMessage.isEmpty() ? summary : job.errorMessage)
                     + JobReport::placeLines(job) + notes);
            break;
        }
        QCoreApplication::exit(m_exitCode);
    }

    TransferEngine &m_engine;
    InterruptWatcher m_interrupts;
    const bool m_json;
    const bool m_liveLine;
    QString m_jobId;
    TransferJob m_latest;
    QTimer m_reportTimer;
    QElapsedTimer m_wallClock;
    QElapsedTimer m_sinceReport;
    bool m_interrupted = false;
    bool m_finished = false;
    int m_exitCode = ExitCode::failed;
};

} // namespace

int runCopy(const AddJobRequest &request, const CopyArguments &arguments)
{
    // Every verified copy goes into the catalog; the writer outlives the
    // engine, so the last files are written (or queued) before the exit.
    CatalogWriter catalog;
    // The app may be running at the same time: its transfer_state.json is
    // neither read nor written from here.
    TransferEngine engine(TransferEngine::Options{.persistState = false});
    CatalogRecorder recorder(engine, catalog);
    engine.setDefaultVerifyCopies(arguments.verify);
    if (arguments.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("tovanel.plan.debug=true"));
    // The computer stays awake while the copy runs.
    AwakeWhileCopying awake(engine);
    CopyRun run(engine, arguments.json, arguments.records);
    run.start(request);
    QCoreApplication::exec();
    return run.exitCode();
}
