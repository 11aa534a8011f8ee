#pragma once

#include <QString>
#include <QStringList>

// Earlier Linux builds kept their files under "~/Library/Application
// Support/Tovanel". At start, an installation that has that folder and no data
// folder yet moves its files over once: each is copied, flushed to the disk,
// and only then removed from the old place, so nothing is lost whenever the
// process stops.
namespace DataFolderMigration {

struct Result
{
    QStringList movedFiles; // names of the files now in the data folder
    QString error;          // empty when nothing went wrong
};

// Moves the files of `legacyFolder` into `dataFolder` when the latter does not
// exist yet; does nothing otherwise.
Result moveLegacyFiles(const QString &legacyFolder, const QString &dataFolder);

// The same for this user's folders (AppPaths).
Result moveLegacyFiles();

} // namespace DataFolderMigration
