/*
 * Turns actions into names and back; the lookup by name tries the forward mapping on each action,
 * so the spellings stand in one switch only.
 */
#include "core/transfer/duplicate_action.h"

QString duplicateActionName(DuplicateAction action)
{
    switch (action) {
    case DuplicateAction::skip: return QStringLiteral("skip");
    case DuplicateAction::overwrite: return QStringLiteral("overwrite");
    case DuplicateAction::rename: return QStringLiteral("rename");
    }
    return QStringLiteral("rename");
}

DuplicateAction duplicateActionFromName(const QString &name)
{
    // An action missing from this list would read back as rename.
    for (auto action : {DuplicateAction::skip, DuplicateAction::overwrite, DuplicateAction::rename}) {
        if (duplicateActionName(action) == name)
            return action;
    }
    return DuplicateAction::rename;
}
