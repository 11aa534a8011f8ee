#include "gui/queue/transfer_queue_rules.h"

#include "gui/style/theme.h"

#include <algorithm>
#include <cmath>

namespace TransferQueueRules {

Look activeChip(TransferStatus status)
{
    switch (status) {
    case TransferStatus::running:
        return {QStringLiteral("Running"), Theme::green};
    case TransferStatus::paused:
        return {QStringLiteral("Paused"), Theme::amber};
    case TransferStatus::queued:
        return {QStringLiteral("Queued"), Theme::lightBlue};
    default:
        return {QStringLiteral("Active"), Theme::secondaryText};
    }
}

Look historyLook(TransferStatus status)
{
    switch (status) {
    case TransferStatus::completed:
        return {QStringLiteral("Completed"), Theme::green};
    case TransferStatus::failed:
        return {QStringLiteral("Failed"), Theme::red};
    case TransferStatus::cancelled:
        return {QStringLiteral("Cancelled"), Theme::orange};
    default:
        return {QStringLiteral("Unknown"), Theme::secondaryText};
    }
}

HistoryIcon historyIcon(TransferStatus status)
{
    switch (status) {
    case TransferStatus::completed:
        return HistoryIcon::check;
    case TransferStatus::failed:
        return HistoryIcon::exclamation;
    case TransferStatus::cancelled:
        return HistoryIcon::cross;
    default:
        return HistoryIcon::question;
    }
}

QString percentText(double progress)
{
    double percent = progress * 100.0;
    if (!(percent >= 0.0)) // also catches NaN
        percent = 0.0;
    percent = std::min(percent, 100.0);
    return QString::number(static_cast<int>(std::floor(percent + 0.5))) + QLatin1Char('%');
}

QString filesText(const TransferJob &job)
{
    return QStringLiteral("%1/%2 files").arg(job.copiedFiles).arg(job.totalFiles);
}

QString processedText(const TransferJob &job)
{
    return QStringLiteral("%1/%2 files processed").arg(job.copiedFiles).arg(job.totalFiles);
}

bool showsErrorRow(const TransferJob &job)
{
    return job.status == TransferStatus::failed && !job.errorMessage.isEmpty();
}

QList<TransferJob> activeJobs(const QList<TransferJob> &jobs)
{
    QList<TransferJob> active;
    for (const auto &job : jobs) {
        if (job.isActive())
            active.append(job);
    }
    return active;
}

QList<TransferJob> historyJobs(const QList<TransferJob> &jobs)
{
    QList<TransferJob> history;
    for (const auto &job : jobs) {
        if (job.isHistory())
            history.append(job);
    }
    std::stable_sort(history.begin(), history.end(), [](const TransferJob &a, const TransferJob &b) {
        return QString::compare(a.id, b.id, Qt::CaseSensitive) > 0;
    });
    return history;
}

QString collapsedHistoryLine(qsizetype historyCount)
{
    return historyCount > 0 ? QStringLiteral("Tap to view history") : QStringLiteral("No transfers yet");
}

bool listScrolls(std::optional<int> boundedHeight)
{
    return boundedHeight.has_value();
}

} // namespace TransferQueueRules
