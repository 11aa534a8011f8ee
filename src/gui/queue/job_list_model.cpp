#include "gui/queue/job_list_model.h"

#include <QSet>

JobListModel::JobListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_jobs.size());
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_jobs.size())
        return {};
    const TransferJob &job = m_jobs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return job.source;
    case JobRole:
        return QVariant::fromValue(job);
    case IdRole:
        return job.id;
    default:
        return {};
    }
}

int JobListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_jobs.size(); ++row) {
        if (m_jobs.at(row).id == id)
            return row;
    }
    return -1;
}

void JobListModel::setJobs(const QList<TransferJob> &jobs)
{
    QSet<QString> wanted;
    wanted.reserve(jobs.size());
    for (const TransferJob &job : jobs)
        wanted.insert(job.id);

    // Jobs that left, removed in runs from the end so rows stay valid.
    for (int row = int(m_jobs.size()) - 1; row >= 0;) {
        if (wanted.contains(m_jobs.at(row).id)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(m_jobs.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, row);
        m_jobs.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    QSet<QString> present;
    present.reserve(m_jobs.size());
    for (const TransferJob &job : std::as_const(m_jobs))
        present.insert(job.id);

    // Walk the new order: a row already in place is compared, one further
    // down is moved up, and a run of jobs not present yet is inserted at once.
    for (int target = 0; target < jobs.size(); ++target) {
        const TransferJob &job = jobs.at(target);
        if (target < m_jobs.size() && m_jobs.at(target).id == job.id) {
            if (!(m_jobs.at(target) == job)) {
                m_jobs[target] = job;
                const QModelIndex changed = index(target);
                emit dataChanged(changed, changed);
            }
            continue;
        }
        int from = -1;
        for (int row = target + 1; row < m_jobs.size(); ++row) {
            if (m_jobs.at(row).id == job.id) {
                from = row;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, target);
            m_jobs.move(from, target);
            endMoveRows();
            if (!(m_jobs.at(target) == job)) {
                m_jobs[target] = job;
                emit dataChanged(index(target), index(target));
            }
        } else {
            int end = target + 1;
            while (end < jobs.size() && !present.contains(jobs.at(end).id))
                ++end;
            beginInsertRows({}, target, end - 1);
            m_jobs.insert(target, end - target, TransferJob());
            for (int row = target; row < end; ++row)
                m_jobs[row] = jobs.at(row);
            endInsertRows();
            target = end - 1;
        }
    }
}
