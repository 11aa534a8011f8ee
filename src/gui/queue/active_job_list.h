#pragma once

#include <QList>
#include <QWidget>

class ActiveTile;
class JobListModel;
class QVBoxLayout;
struct TransferQueueBackend;

// The active jobs as a column of tiles, one per row of the model: a tile is
// made when its row is inserted, updated when its row changes and dropped
// when its row is removed, so a running copy only touches its own tile.
// Active jobs are few and carry live buttons, hence real widgets here.
class ActiveJobList : public QWidget
{
    Q_OBJECT

public:
    ActiveJobList(JobListModel &model, const TransferQueueBackend &backend, QWidget *parent = nullptr);

    const QList<ActiveTile *> &tiles() const { return m_tiles; }

private:
    void insertTiles(int first, int last);
    void removeTiles(int first, int last);
    void moveTile(int from, int to);
    void updateTiles(int first, int last);
    void rebuild();

    JobListModel &m_model;
    const TransferQueueBackend &m_backend;
    QVBoxLayout *m_layout;
    QList<ActiveTile *> m_tiles; // in row order
};
