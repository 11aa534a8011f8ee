/*
 * Shows a job's backup destinations as a column of tiles that are built once and afterwards only
 * relabelled, shown or hidden. setBackups() puts path i on tile i, and a click on a tile or its
 * cross goes out as a signal carrying that same index. Nothing changes on screen until the owner
 * calls setBackups() with the new list.
 */
#include "gui/card/backup_destinations_view.h"

#include "core/transfer/transfer_job.h"
#include "gui/card/path_tile.h"
#include "gui/style/theme.h"

#include <QVBoxLayout>

BackupDestinationsView::BackupDestinationsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backupDestinations"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::spaceXs);
    // Made once and shown as needed, so the tab order stays as seen.
    for (int index = 0; index < maxBackupDestinations; ++index) {
        auto *tile = new PathTile(Icons::Shape::folderCopy, {}, this);
        tile->setObjectName(QStringLiteral("backupTile"));
        tile->setCompact(true);
        tile->setRemovable(tr("Remove this backup destination"));
        connect(tile, &QAbstractButton::clicked, this, [this, index] { emit changeRequested(index); });
        connect(tile, &PathTile::removeClicked, this, [this, index] { emit removeRequested(index); });
        tile->hide();
        column->addWidget(tile);
        m_tiles.append(tile);
    }
    m_addTile = new PathTile(Icons::Shape::folderCopy, tr("Backup destination"), this);
    m_addTile->setObjectName(QStringLiteral("addBackupTile"));
    m_addTile->setCompact(true);
    connect(m_addTile, &QAbstractButton::clicked, this, &BackupDestinationsView::addRequested);
    column->addWidget(m_addTile);
}

// The numbers start at 1 and appear from two paths on: one path reads "Backup destination", two
// read "Backup destination 1" and "Backup destination 2". Paths past maxBackupDestinations get no
// tile, and the add tile goes once that count is reached.
void BackupDestinationsView::setBackups(const QStringList &paths, const QString &addHint)
{
    for (qsizetype index = 0; index < m_tiles.size(); ++index) {
        PathTile *tile = m_tiles[index];
        const bool used = index < paths.size();
        if (used) {
            tile->setLabel(paths.size() == 1 ? tr("Backup destination")
                                             : tr("Backup destination %1").arg(index + 1));
            tile->setValue(paths[index], {});
        }
        tile->setVisible(used);
    }
    m_addTile->setValue({}, addHint);
    m_addTile->setVisible(paths.size() < maxBackupDestinations);
}

QList<PathTile *> BackupDestinationsView::backupTiles() const
{
    QList<PathTile *> shown;
    // isHidden() looks at the tile's own flag, so the answer also holds while the window is not on
    // screen, where isVisible() would be false for each tile.
    for (PathTile *tile : m_tiles) {
        if (!tile->isHidden())
            shown.append(tile);
    }
    return shown;
}
