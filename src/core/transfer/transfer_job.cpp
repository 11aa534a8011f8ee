/*
 * Converts job statuses to names and back, and sorts them into active and history.
 */
#include "core/transfer/transfer_job.h"

QString transferStatusName(TransferStatus status)
{
    switch (status) {
    case TransferStatus::queued: return QStringLiteral("queued");
    case TransferStatus::running: return QStringLiteral("running");
    case TransferStatus::paused: return QStringLiteral("paused");
    case TransferStatus::completed: return QStringLiteral("completed");
    case TransferStatus::failed: return QStringLiteral("failed");
    case TransferStatus::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("queued");
}

TransferStatus transferStatusFromName(const QString &name)
{
    // Compares against transferStatusName(), so both directions share one set of names; a status
    // left out of this list would read back as queued.
    for (auto status : {TransferStatus::queued, TransferStatus::running, TransferStatus::paused,
                        TransferStatus::completed, TransferStatus::failed, TransferStatus::cancelled}) {
        if (transferStatusName(status) == name)
            return status;
    }
    // An empty or unknown name, or one in another case such as "Running", becomes queued and so
    // counts as active.
    return TransferStatus::queued;
}

bool isActiveStatus(TransferStatus status)
{
    return status == TransferStatus::queued || status == TransferStatus::running
        || status == TransferStatus::paused;
}

bool isHistoryStatus(TransferStatus status)
{
    // A new status counts as history until isActiveStatus() names it.
    return !isActiveStatus(status);
}
