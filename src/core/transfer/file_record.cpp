/*
 * Translates file outcomes to the texts kept in records and back, with copied as the answer for
 * whatever is not recognised.
 */
#include "core/transfer/file_record.h"

QString fileOutcomeName(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::copied: return QStringLiteral("copied");
    case FileOutcome::resumed: return QStringLiteral("resumed");
    case FileOutcome::renamed: return QStringLiteral("renamed");
    case FileOutcome::keptAside: return QStringLiteral("kept aside: a different file has this name");
    case FileOutcome::alreadyThere: return QStringLiteral("alreadyThere");
    }
    return QStringLiteral("copied");
}

FileOutcome fileOutcomeFromName(const QString &name)
{
    // Searching through fileOutcomeName() keeps both directions in step. An outcome missing from
    // this list would read back as copied.
    for (const FileOutcome outcome : {FileOutcome::copied, FileOutcome::resumed, FileOutcome::renamed,
                                      FileOutcome::keptAside, FileOutcome::alreadyThere}) {
        if (fileOutcomeName(outcome) == name)
            return outcome;
    }
    // Reached for unknown and empty names too.
    return name == QLatin1String("skipped") ? FileOutcome::keptAside : FileOutcome::copied;
}
