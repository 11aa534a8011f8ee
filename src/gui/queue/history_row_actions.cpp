#include "gui/queue/history_row_actions.h"

bool HistoryRowActions::offersRetry(const TransferJob &job)
{
    return job.status == TransferStatus::failed || job.status == TransferStatus::cancelled;
}

QList<HistoryRowActions::Entry> HistoryRowActions::forJob(const TransferJob &job, const HistoryCardState &card)
{
    QList<Entry> entries;
    if (offersRetry(job))
        entries.append({Action::retry, tr("Retry"), Icons::Shape::retry});
    if (card.canEject && !card.ejecting)
        entries.append({Action::ejectCard, tr("Eject card"), Icons::Shape::eject});
    entries.append({Action::openDestination, tr("Open destination"), Icons::Shape::folderOpen});
    // A cancelled job's "Cancelled" says nothing worth copying.
    if (job.status == TransferStatus::failed && !job.errorMessage.isEmpty())
        entries.append({Action::copyError, tr("Copy error text"), Icons::Shape::copy});
    entries.append({Action::remove, tr("Remove from history"), Icons::Shape::bin});
    return entries;
}
