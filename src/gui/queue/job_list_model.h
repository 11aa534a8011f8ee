#pragma once

#include "core/transfer/transfer_job.h"

#include <QAbstractListModel>
#include <QList>

Q_DECLARE_METATYPE(TransferJob)

// One section of the queue panel (the active jobs or the history) as a list
// model. setJobs() takes a fresh snapshot and reports only the difference,
// row by row and matched by job id, so views redraw the rows that changed
// rather than the whole list.
class JobListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { JobRole = Qt::UserRole + 1, IdRole };

    explicit JobListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<TransferJob> &jobs() const { return m_jobs; }
    const TransferJob &jobAt(int row) const { return m_jobs.at(row); }
    // The row of the job with `id`; -1 when there is none.
    int rowOf(const QString &id) const;

    // Brings the rows in line with `jobs`: removes the jobs that left,
    // moves and inserts so the order matches, and reports a change only for
    // rows whose job differs from before.
    void setJobs(const QList<TransferJob> &jobs);

private:
    QList<TransferJob> m_jobs;
};
