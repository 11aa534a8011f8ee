/*
 * Decides what the queue panel shows, from its arguments alone and with no stored state. The split
 * functions build each section's list from the job snapshot, while failuresSince() and
 * newestFailure() work as a pair around a time mark that the caller keeps. Both rely on endedAt(),
 * so counting failures and marking them seen use the same clock.
 */
#include "gui/queue/transfer_queue_rules.h"

#include "gui/style/theme.h"

#include <algorithm>
#include <cmath>

TransferQueueRules::Look TransferQueueRules::activeChip(TransferStatus status)
{
    switch (status) {
    case TransferStatus::running:
        return {tr("Running"), Theme::green};
    case TransferStatus::paused:
        return {tr("Paused"), Theme::amber};
    case TransferStatus::queued:
        return {tr("Queued"), Theme::lightBlue};
    // A status without a chip of its own still gets a neutral one.
    default:
        return {tr("Active"), Theme::secondaryText};
    }
}

TransferQueueRules::Look TransferQueueRules::historyLook(TransferStatus status)
{
    switch (status) {
    case TransferStatus::completed:
        return {tr("Completed"), Theme::green, Icons::Shape::statusCompleted};
    case TransferStatus::failed:
        return {tr("Failed"), Theme::red, Icons::Shape::statusFailed};
    case TransferStatus::cancelled:
        return {tr("Cancelled"), Theme::orange, Icons::Shape::statusCancelled};
    default:
        return {tr("Unknown"), Theme::secondaryText, Icons::Shape::statusUnknown};
    }
}

QString TransferQueueRules::percentText(double progress)
{
    double percent = progress * 100.0;
    if (!(percent >= 0.0)) // also catches NaN
        percent = 0.0;
    percent = std::min(percent, 100.0);
    // 0.994 gives 99% and 0.996 gives 100%, so full marks can appear slightly before the end.
    return tr("%1%").arg(static_cast<int>(std::floor(percent + 0.5)));
}

bool TransferQueueRules::showsErrorRow(const TransferJob &job)
{
    return job.status == TransferStatus::failed && !job.errorMessage.isEmpty();
}

QList<TransferJob> TransferQueueRules::activeJobs(const QList<TransferJob> &jobs)
{
    QList<TransferJob> active;
    for (const auto &job : jobs) {
        if (job.isActive())
            active.append(job);
    }
    return active;
}

QList<TransferJob> TransferQueueRules::historyJobs(const QList<TransferJob> &jobs)
{
    QList<TransferJob> history;
    for (const auto &job : jobs) {
        if (job.isHistory())
            history.append(job);
    }
    // Text order matches number order while ids are digits of equal length: 1700 goes ahead of
    // 1699.
    std::stable_sort(history.begin(), history.end(), [](const TransferJob &a, const TransferJob &b) {
        return QString::compare(a.id, b.id, Qt::CaseSensitive) > 0;
    });
    return history;
}

QString TransferQueueRules::collapsedHistoryLine(qsizetype historyCount)
{
    return historyCount > 0 ? tr("Show history") : tr("No transfers yet");
}

qint64 TransferQueueRules::endedAt(const TransferJob &job)
{
    // An id that is not a number yields 0, which is never later than a mark of 0 or more.
    return job.finishedAt > 0 ? job.finishedAt : job.id.toLongLong();
}

QList<TransferJob> TransferQueueRules::failuresSince(const QList<TransferJob> &history, qint64 seenUntil)
{
    QList<TransferJob> failures;
    for (const TransferJob &job : history) {
        // A failure that ended exactly at the mark counts as seen.
        if (job.status == TransferStatus::failed && endedAt(job) > seenUntil)
            failures.append(job);
    }
    // Failures with equal end times keep their order from the history.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const TransferJob &a, const TransferJob &b) { return endedAt(a) > endedAt(b); });
    return failures;
}

qint64 TransferQueueRules::newestFailure(const QList<TransferJob> &history, qint64 seenUntil)
{
    // Starting from the old mark means it never moves back, even when the history is empty.
    qint64 newest = seenUntil;
    for (const TransferJob &job : history) {
        if (job.status == TransferStatus::failed)
            newest = std::max(newest, endedAt(job));
    }
    return newest;
}
