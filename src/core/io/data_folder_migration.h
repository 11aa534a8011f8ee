#pragma once

#include <QString>
#include <QStringList>

// Earlier Linux builds kept their files under "~/Library/Application
// Support/Tovanel". At start, an installation that has files there and none
// in the data folder moves them over once, records and subfolders included:
// everything is copied into a folder beside the data files (each write
// checked and flushed), the whole copy is then put in place, and each old
// file is removed only once its copy has been compared with it. A move that
// cannot finish leaves the old folder as it was, and the old folder stays in
// use until a later start moves it; a move cut short by the process ending is
// taken up again at the next start.
namespace DataFolderMigration {

struct Result
{
    QStringList movedFiles; // paths relative to the data folder, of the files now there
    QString error;          // why the move could not finish; empty when nothing went wrong
    QString dataFolder;     // the folder to use from now on: the old one when its files are still only there
};

// Moves the files of `legacyFolder` into `dataFolder` unless the latter
// holds files of its own. Only one process may move at a time: the caller
// holds the data folder's lock (AppPaths::lockFileName).
Result moveLegacyFiles(const QString &legacyFolder, const QString &dataFolder);

// The same for this user's folders (AppPaths); the caller holds the lock.
Result moveLegacyFiles();

// For a process that does not own the data folder (the command line): takes
// the lock for the move; when another process holds it, moves nothing (that
// one moved at its start) and tells which folder is in use.
Result moveLegacyFilesUnlessLocked();

// Which of this user's folders holds the data, without moving anything (a
// start that could not take the lock).
QString folderInUse();

} // namespace DataFolderMigration
