#include "core/transfer/sort_mode.h"

QString sortModeName(SortMode mode)
{
    switch (mode) {
    case SortMode::none: return QStringLiteral("none");
    case SortMode::byDate: return QStringLiteral("byDate");
    case SortMode::byFolder: return QStringLiteral("byFolder");
    case SortMode::mirror: return QStringLiteral("mirror");
    }
    return QStringLiteral("none");
}

SortMode sortModeFromName(const QString &name)
{
    for (auto mode : {SortMode::none, SortMode::byDate, SortMode::byFolder, SortMode::mirror}) {
        if (sortModeName(mode) == name)
            return mode;
    }
    return SortMode::none;
}
