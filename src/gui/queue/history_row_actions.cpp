#include "gui/queue/history_row_actions.h"

#include "core/transfer/job_records_file.h"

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
    // A report is made from the job's file records: a run that ended before
    // its first file has none. One look at the disk, when the menu opens.
    if (job.isHistory() && JobRecordsFile::exists(job.id))
        entries.append({Action::report, tr("Report"), Icons::Shape::report});
    // A cancelled job's "Cancelled" says nothing worth copying.
    if (job.status == TransferStatus::failed && !job.errorMessage.isEmpty())
        entries.append({Action::copyError, tr("Copy error text"), Icons::Shape::copy});
    entries.append({Action::remove, tr("Remove from history"), Icons::Shape::bin});
    return entries;
}
