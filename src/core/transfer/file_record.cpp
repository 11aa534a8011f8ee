#include "core/transfer/file_record.h"

QString fileOutcomeName(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::copied: return QStringLiteral("copied");
    case FileOutcome::resumed: return QStringLiteral("resumed");
    case FileOutcome::renamed: return QStringLiteral("renamed");
    case FileOutcome::skipped: return QStringLiteral("skipped");
    case FileOutcome::alreadyThere: return QStringLiteral("alreadyThere");
    }
    return QStringLiteral("copied");
}
