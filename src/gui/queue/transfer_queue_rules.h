#pragma once

#include "core/transfer/transfer_job.h"
#include "gui/style/icons.h"

#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QString>

// Pure rules of the transfer queue panel: what each status looks like, how
// the job list splits into the two sections, and which failures are new.
class TransferQueueRules
{
    Q_DECLARE_TR_FUNCTIONS(TransferQueueRules)

public:
    struct Look
    {
        QString text;
        QColor color;
        Icons::Shape icon = Icons::Shape::statusUnknown;
    };

    static Look activeChip(TransferStatus status);
    static Look historyLook(TransferStatus status);

    // progress x 100, held to 0..100, rounded half up, with "%".
    static QString percentText(double progress);
    static bool showsErrorRow(const TransferJob &job);

    // Active jobs in list order; history jobs newest first (ids compared as text).
    static QList<TransferJob> activeJobs(const QList<TransferJob> &jobs);
    static QList<TransferJob> historyJobs(const QList<TransferJob> &jobs);

    // The line under the collapsed history header.
    static QString collapsedHistoryLine(qsizetype historyCount);

    // When a job ended, in ms since the epoch; jobs saved before end times
    // were kept count from their id, the time they were made.
    static qint64 endedAt(const TransferJob &job);
    // The failed jobs that ended after `seenUntil`, newest first.
    static QList<TransferJob> failuresSince(const QList<TransferJob> &history, qint64 seenUntil);
    // The newest end time among the failed jobs; `seenUntil` when none is newer.
    static qint64 newestFailure(const QList<TransferJob> &history, qint64 seenUntil);
};
