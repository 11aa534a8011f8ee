#pragma once

#include "core/transfer/transfer_job.h"
#include "gui/style/icons.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// What can be done with a finished job from its history row, in menu order.
// A new action (a report, once one exists) is one more entry here.
class HistoryRowActions
{
    Q_DECLARE_TR_FUNCTIONS(HistoryRowActions)

public:
    enum class Action { retry, openDestination, copyError, remove };

    struct Entry
    {
        Action action;
        QString text;
        Icons::Shape icon;
    };

    // Retry for a failed or cancelled job, Open destination, Copy error text
    // when there is an error, Remove from history.
    static QList<Entry> forJob(const TransferJob &job);
    static bool offersRetry(const TransferJob &job);
};
