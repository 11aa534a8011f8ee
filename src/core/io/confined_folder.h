#pragma once

#include "core/io/file_ops.h"
#include "core/io/fs_path.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A folder whose files are reached only by walking down from it, one name at
// a time, never following a symbolic link: a path that a file (a manifest, a
// checksum list) names cannot lead outside the folder, whatever it holds
// ("..", an absolute path, a link to a folder elsewhere), and a named pipe or
// a device is never opened, since opening one can block or act on hardware.
// Crossing into a file system mounted inside the folder is allowed: the
// mount point is still inside.
class ConfinedFolder
{
public:
    // Throws FileOps::FileError when the folder cannot be opened.
    explicit ConfinedFolder(const FsPath &folder);

    const FsPath &path() const { return m_path; }

    enum class Found { file, missing, refused };
    struct Entry
    {
        Found found = Found::missing;
        QString reason;              // why it was refused ("leads out of the folder", …)
        FileOps::FileHandle file;    // open for reading when found is `file`
        FileOps::FileStat stat = {}; // of the open file
    };

    // Opens the regular file `relative` ("/" between names) for reading. A
    // name that leads out of the folder, an absolute path, a symbolic link on
    // the way or at the end, and anything but a regular file or a folder are
    // refused without being opened; a folder, or nothing, where the file
    // should be is missing.
    Entry openFile(const QByteArray &relative) const;

    // Every regular file below the folder, by relative path, in no particular
    // order; folders whose name `skip` accepts are not entered, files it
    // accepts are left out. Links and special files are not listed.
    QList<QByteArray> listFiles(const std::function<bool(const QByteArray &name)> &skip) const;

    // Why `relative` names nothing inside a folder, before anything is looked
    // up; empty when it may be followed.
    static QString refusal(const QByteArray &relative);

private:
    FsPath m_path;
    FileOps::FileHandle m_root;
};
