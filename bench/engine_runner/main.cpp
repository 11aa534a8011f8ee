// The engine as the app runs it, without a window, for the bench's sets that
// need what one tovanel-cli process cannot do: several jobs at once (cards
// from different devices, as the app's "Copy from several cards at once"),
// and the moment a cascading job gives its card back.
//
//   tovanel-engine-runner [--verify] [--hash NAME] [--cascade] [--at-once N]
//                         --job SOURCE DESTINATION [BACKUP...] [--job ...]
//
// Every job is added at once (mirror layout, as the bench's copies) and the
// engine runs them as its queue lets it (at most N at once, default the
// number of jobs). Prints, seconds since the jobs were added, one line per
// event as it happens:
//   released.K S    job K's card was given back (a cascading job)
//   completed.K S   job K ended (or failed.K, cancelled.K)
//   ended S         every job ended
// and exits 0 when every job completed, 1 otherwise (its error on stderr),
// 2 for arguments it does not take.

#include "core/io/digest.h"
#include "core/transfer/job_status.h"
#include "core/transfer/transfer_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

struct RunnerArguments
{
    bool verify = false;
    bool cascade = false;
    HashAlgorithm hash = HashAlgorithm::sha256;
    int atOnce = 0; // 0: as many as there are jobs
    QList<QStringList> jobs; // each: source, destination, backups
};

std::optional<RunnerArguments> parse(const QStringList &arguments)
{
    RunnerArguments parsed;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--verify")) {
            parsed.verify = true;
        } else if (argument == QLatin1String("--cascade")) {
            parsed.cascade = true;
        } else if (argument == QLatin1String("--hash") && hasValue) {
            const std::optional<HashAlgorithm> hash = hashAlgorithmFromName(arguments[++i]);
            if (!hash)
                return std::nullopt;
            parsed.hash = *hash;
        } else if (argument == QLatin1String("--at-once") && hasValue) {
            parsed.atOnce = arguments[++i].toInt();
            if (parsed.atOnce < 1)
                return std::nullopt;
        } else if (argument == QLatin1String("--job")) {
            parsed.jobs.append(QStringList());
        } else if (!parsed.jobs.isEmpty() && !argument.startsWith(QLatin1String("--"))) {
            parsed.jobs.last().append(argument);
        } else {
            return std::nullopt;
        }
    }
    const bool everyJobComplete = std::all_of(parsed.jobs.cbegin(), parsed.jobs.cend(),
                                              [](const QStringList &job) { return job.size() >= 2; });
    if (parsed.jobs.isEmpty() || !everyJobComplete)
        return std::nullopt;
    return parsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<RunnerArguments> arguments = parse(QCoreApplication::arguments());
    if (!arguments) {
        std::fprintf(stderr, "usage: tovanel-engine-runner [--verify] [--hash NAME] [--cascade] [--at-once N] "
                             "--job SOURCE DESTINATION [BACKUP...] [--job ...]\n");
        return 2;
    }

    // Like tovanel-cli: the app's own job list is neither read nor written.
    TransferEngine engine(TransferEngine::Options{.persistState = false});
    const auto jobCount = static_cast<int>(arguments->jobs.size());
    engine.setSeveralAtOnce(true, arguments->atOnce > 0 ? arguments->atOnce : jobCount);

    QElapsedTimer clock;
    QStringList ids; // job K is ids[K - 1]
    int ended = 0;
    bool allCompleted = true;
    const auto say = [&clock](const QString &event) {
        std::printf("%s %.3f\n", qPrintable(event), static_cast<double>(clock.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
    };
    QObject::connect(&engine, &TransferEngine::sourceReleased, &app, [&](const QString &id) {
        say(QStringLiteral("released.%1").arg(ids.indexOf(id) + 1));
    });
    QObject::connect(&engine, &TransferEngine::jobFinished, &app, [&](const QString &id, TransferStatus status) {
        say(QStringLiteral("%1.%2").arg(transferStatusName(status)).arg(ids.indexOf(id) + 1));
        if (status != TransferStatus::completed) {
            allCompleted = false;
            const std::optional<TransferJob> job = engine.job(id);
            std::fprintf(stderr, "%s: %s\n", qPrintable(job ? job->source : id),
                         qPrintable(job ? job->errorMessage : QString()));
        }
        if (++ended == jobCount) {
            say(QStringLiteral("ended"));
            QCoreApplication::exit(allCompleted ? 0 : 1);
        }
    });

    QList<AddJobRequest> requests;
    for (const QStringList &job : arguments->jobs) {
        requests.append({.source = job[0], .destination = job[1], .sortMode = SortMode::mirror, .startNow = true,
                         .backupDestinations = job.mid(2), .hashAlgorithm = arguments->hash,
                         .verifyCopies = arguments->verify, .cascade = arguments->cascade});
    }
    clock.start();
    // One request at a time: addJobs would keep them together as the
    // folders of one card.
    for (const AddJobRequest &request : requests)
        ids.append(engine.addJob(request));
    const int status = QCoreApplication::exec();
    engine.shutdown();
    return status;
}
