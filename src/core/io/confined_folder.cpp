#include "core/io/confined_folder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("not a regular file (a named pipe)");
    if (S_ISSOCK(mode))
        return QStringLiteral("not a regular file (a socket)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("not a regular file (a device)");
    return QStringLiteral("not a regular file");
}

// The names of `relative` that are walked: "." and empty names (a doubled
// "/") stand for the folder they are in.
QList<QByteArray> namesOf(const QByteArray &relative)
{
    QList<QByteArray> names;
    for (const QByteArray &name : relative.split('/')) {
        if (!name.isEmpty() && name != ".")
            names.append(name);
    }
    return names;
}

// Lists the folder open as `fd` (taken over and closed) into `files`, and
// the folders in it, one descriptor per level.
void listBelow(int fd, const QByteArray &relative, const std::function<bool(const QByteArray &)> &skip,
               QList<QByteArray> &files)
{
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    QList<QByteArray> folders;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == ".." || (skip && skip(name)))
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        if (S_ISREG(st.st_mode))
            files.append(path);
        else if (S_ISDIR(st.st_mode))
            folders.append(name);
    }
    for (const QByteArray &name : folders)
        listBelow(::openat(::dirfd(dir), name.constData(), folderFlags), relative.isEmpty() ? name : relative + '/' + name,
                  skip, files);
    ::closedir(dir);
}

} // namespace

ConfinedFolder::ConfinedFolder(const FsPath &folder)
    : m_path(folder)
{
    // The folder itself may be reached through a link: the user named it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileOps::FileError("open", folder, errno);
    m_root = FileOps::FileHandle(fd);
}

QString ConfinedFolder::refusal(const QByteArray &relative)
{
    if (relative.contains('\0'))
        return QStringLiteral("not a file name (it holds a zero byte)");
    if (relative.startsWith('/'))
        return QStringLiteral("an absolute path, outside the folder");
    for (const QByteArray &name : relative.split('/')) {
        if (name == "..")
            return QStringLiteral("leads out of the folder (\"..\")");
    }
    if (namesOf(relative).isEmpty())
        return QStringLiteral("names no file");
    return {};
}

ConfinedFolder::Entry ConfinedFolder::openFile(const QByteArray &relative) const
{
    Entry entry;
    if (const QString why = refusal(relative); !why.isEmpty()) {
        entry.found = Found::refused;
        entry.reason = why;
        return entry;
    }
    const QList<QByteArray> names = namesOf(relative);
    FileOps::FileHandle below; // the folder walked into so far (the root while empty)
    QByteArray walked;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int at = below.isOpen() ? below.fd() : m_root.fd();
        const QByteArray &name = names[i];
        walked += (walked.isEmpty() ? "" : "/") + name;
        struct stat st{};
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return entry; // missing (or unreadable: a file that cannot be read is not there)
        const bool last = i == names.size() - 1;
        if (S_ISLNK(st.st_mode)) {
            entry.found = Found::refused;
            entry.reason = last ? kindOf(st.st_mode)
                                : QStringLiteral("goes through a symbolic link (%1)").arg(QString::fromUtf8(walked));
            return entry;
        }
        if (S_ISDIR(st.st_mode)) {
            if (last)
                return entry; // a folder where the file was: missing
            const int fd = ::openat(at, name.constData(), folderFlags);
            if (fd < 0)
                return entry;
            below = FileOps::FileHandle(fd);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            entry.found = Found::refused;
            entry.reason = kindOf(st.st_mode);
            return entry;
        }
        if (!last)
            return entry; // a file where a folder was: missing
        // Opened only now that it was seen to be a regular file, and checked
        // again on the open file: it cannot have been swapped for a link (no
        // follow) and is refused if it was swapped for anything else.
        const int fd = ::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return entry;
        FileOps::FileHandle file(fd);
        const FileOps::FileStat opened = FileOps::statOpen(fd, m_path / walked);
        if (!opened.isRegular() || opened.inode != st.st_ino || opened.device != st.st_dev) {
            entry.found = Found::refused;
            entry.reason = QStringLiteral("replaced while it was checked");
            return entry;
        }
        entry.found = Found::file;
        entry.file = std::move(file);
        entry.stat = opened;
    }
    return entry;
}

QList<QByteArray> ConfinedFolder::listFiles(const std::function<bool(const QByteArray &name)> &skip) const
{
    QList<QByteArray> files;
    listBelow(::dup(m_root.fd()), {}, skip, files);
    return files;
}
