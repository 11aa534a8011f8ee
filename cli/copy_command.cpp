#include "copy_command.h"

#include "interrupt_watcher.h"
#include "job_report.h"
#include "preset_lookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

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
    fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    fflush(stdout);
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    fflush(stderr);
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

    if (arguments.destination) {
        request.destination = absolutePath(*arguments.destination);
    } else if (preset) {
        const QString destination = PresetLookup::destinationFor(*preset, request.source);
        if (destination.isEmpty())
            *error = QStringLiteral("preset '%1' has no base destination: give a DESTINATION").arg(preset->name);
        else
            request.destination = absolutePath(destination);
    }
    return request;
}

int runCopy(const AddJobRequest &request, bool verify, bool json)
{
    // The app may be running at the same time: its transfer_state.json is
    // neither read nor written from here.
    TransferEngine engine(TransferEngine::Options{.persistState = false});
    engine.setDefaultVerifyCopies(verify);
    InterruptWatcher interrupts;
    const bool liveLine = !json && isatty(STDERR_FILENO);

    QElapsedTimer wallClock;
    QElapsedTimer sinceReport;
    bool interrupted = false;
    bool finished = false;
    int exitCode = ExitCode::failed;
    QString jobId;

    auto report = [&](const TransferJob &job) {
        if (json)
            writeOut(JobReport::jsonLine(job) + '\n');
        else if (liveLine)
            writeErr(QStringLiteral("\r") + JobReport::progressLine(job) + QStringLiteral("\x1b[K"));
        sinceReport.restart();
    };

    auto finish = [&](const TransferJob &job) {
        if (finished)
            return;
        finished = true;
        if (json)
            writeOut(JobReport::jsonLine(job) + '\n');
        if (liveLine)
            writeErr(QStringLiteral("\r\x1b[K"));
        const QString summary = JobReport::summaryLine(job, wallClock.elapsed());
        switch (job.status) {
        case TransferStatus::completed:
            exitCode = ExitCode::completed;
            if (!json)
                writeOut(summary.toLocal8Bit() + '\n');
            break;
        case TransferStatus::cancelled:
            exitCode = interrupted ? ExitCode::interrupted : ExitCode::failed;
            writeErr(summary + QLatin1Char('\n'));
            break;
        default:
            exitCode = ExitCode::failed;
            writeErr(QStringLiteral("tovanel-cli: %1\n").arg(job.errorMessage.isEmpty() ? summary : job.errorMessage));
            break;
        }
        QCoreApplication::exit(exitCode);
    };

    QObject::connect(&engine, &TransferEngine::changed, &engine, [&] {
        for (const TransferJob &job : engine.jobs()) {
            if (job.id != jobId)
                continue;
            if (job.isHistory())
                finish(job);
            else if (!sinceReport.isValid() || sinceReport.elapsed() >= reportIntervalMs)
                report(job);
            return;
        }
    });
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &engine, [&] {
        interrupted = true;
        engine.cancelJob(jobId);
    });

    wallClock.start();
    jobId = engine.addJob(request);
    QCoreApplication::exec();
    return exitCode;
}
