#include "core/cards/card_volume.h"

#include <QFileInfo>

QString CardVolume::displayName() const
{
    if (!label.trimmed().isEmpty())
        return label.trimmed();
    const QString name = QFileInfo(mountPoint).fileName();
    return name.isEmpty() ? mountPoint : name;
}
