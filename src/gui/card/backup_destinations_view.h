#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class PathTile;

// The backup destinations under the card's Destination tile: one compact
// tile per backup (a tap changes it, its cross removes it) and, while there
// are fewer than a job takes, a tile that adds one. It shows what the card
// gives it; the card owns the list.
class BackupDestinationsView : public QWidget
{
    Q_OBJECT

public:
    explicit BackupDestinationsView(QWidget *parent = nullptr);

    // `addHint` is what the add tile says while it is shown.
    void setBackups(const QStringList &paths, const QString &addHint);

    // The tiles of the backups shown, in order.
    QList<PathTile *> backupTiles() const;
    PathTile *addTile() const { return m_addTile; }

signals:
    void addRequested();
    void changeRequested(int index);
    void removeRequested(int index);

private:
    QList<PathTile *> m_tiles; // one per possible backup, hidden when unused
    PathTile *m_addTile;
};
