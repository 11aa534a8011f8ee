/*
 * Keeps a column of tiles in step with a list model by following its signals. The rule behind the
 * methods is that model row, index in m_tiles and position in the layout are the same number, so a
 * change to one list must be made to the other too.
 */
#include "gui/queue/active_job_list.h"

#include "gui/queue/active_tile.h"
#include "gui/queue/job_list_model.h"

#include <QVBoxLayout>

ActiveJobList::ActiveJobList(JobListModel &model, const TransferQueueBackend &backend, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_backend(backend)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("activeJobList"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insertTiles(first, last); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { removeTiles(first, last); });
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int from, int, const QModelIndex &, int to) { moveTile(from, to); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last) { updateTiles(first.row(), last.row()); });
    connect(&model, &QAbstractItemModel::modelReset, this, &ActiveJobList::rebuild);
    // The model may already have rows, for which no insert signal will come.
    rebuild();
}

void ActiveJobList::insertTiles(int first, int last)
{
    // Going upwards keeps each index valid, as the tiles before it are already in place.
    for (int row = first; row <= last; ++row) {
        auto *tile = new ActiveTile(m_backend, this);
        tile->setJob(m_model.jobAt(row));
        m_tiles.insert(row, tile);
        m_layout->insertWidget(row, tile);
    }
}

void ActiveJobList::removeTiles(int first, int last)
{
    // Going backwards leaves the indexes of the tiles still to be removed unchanged.
    for (int row = last; row >= first; --row) {
        ActiveTile *tile = m_tiles.takeAt(row);
        m_layout->removeWidget(tile);
        // The tile may be delivering the click that removed its job.
        tile->hide();
        tile->deleteLater();
    }
}

// Expects one row per move. With A B C D, moving row 1 before row 3 gives target 2: once B is
// taken out, inserting it at 2 makes A C B D.
void ActiveJobList::moveTile(int from, int to)
{
    // Qt names the destination as the row before which the moved row lands.
    const int target = to > from ? to - 1 : to;
    ActiveTile *tile = m_tiles.takeAt(from);
    m_tiles.insert(target, tile);
    m_layout->removeWidget(tile);
    m_layout->insertWidget(target, tile);
}

void ActiveJobList::updateTiles(int first, int last)
{
    for (int row = first; row <= last && row < m_tiles.size(); ++row)
        m_tiles[row]->setJob(m_model.jobAt(row));
}

void ActiveJobList::rebuild()
{
    // With no tiles the last index is -1 and the loop does not run.
    removeTiles(0, int(m_tiles.size()) - 1);
    if (m_model.rowCount() > 0)
        insertTiles(0, m_model.rowCount() - 1);
}
