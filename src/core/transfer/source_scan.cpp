#include "core/transfer/source_scan.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace SourceScan {

namespace {

enum class Kind { file, folder, link, pipe, socket, device, other, unreadable };

struct Entry
{
    QByteArray relative;
    Kind kind;
    int error = 0; // with Kind::unreadable
};

Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::file;
    if (S_ISDIR(mode))
        return Kind::folder;
    if (S_ISLNK(mode))
        return Kind::link;
    if (S_ISFIFO(mode))
        return Kind::pipe;
    if (S_ISSOCK(mode))
        return Kind::socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::device;
    return Kind::other;
}

Entry entryOf(unsigned char type, const FsPath &source, const QByteArray &relative, const Callbacks &callbacks)
{
    if (callbacks.typeReadError) {
        if (const std::optional<int> error = callbacks.typeReadError(relative))
            return {relative, Kind::unreadable, *error};
    }
    switch (type) {
    case DT_REG: return {relative, Kind::file};
    case DT_DIR: return {relative, Kind::folder};
    case DT_LNK: return {relative, Kind::link};
    case DT_FIFO: return {relative, Kind::pipe};
    case DT_SOCK: return {relative, Kind::socket};
    case DT_CHR:
    case DT_BLK: return {relative, Kind::device};
    case DT_UNKNOWN: break;
    default: return {relative, Kind::other};
    }
    // File systems that do not report types in their listing.
    struct stat st {};
    if (::lstat((source / relative).c_str(), &st) != 0)
        return {relative, Kind::unreadable, errno};
    return {relative, kindOfMode(st.st_mode)};
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SourceScan", text);
}

QString reasonFor(const Entry &entry)
{
    switch (entry.kind) {
    case Kind::link: return tr("symbolic link");
    case Kind::pipe: return tr("pipe");
    case Kind::socket: return tr("socket");
    case Kind::device: return tr("device");
    case Kind::unreadable: return tr("could not be read: %1").arg(QString::fromLocal8Bit(std::strerror(entry.error)));
    case Kind::file:
    case Kind::folder:
    case Kind::other: break;
    }
    return tr("not a file or folder");
}

QByteArray below(const QByteArray &folder, const char *name)
{
    return folder.isEmpty() ? QByteArray(name) : folder + '/' + name;
}

// Reads one folder whole and closes it before descending, so a deep tree
// never holds more than one folder open.
bool readFolder(const FsPath &source, const QByteArray &folder, const Callbacks &callbacks,
                std::vector<Entry> &entries)
{
    const FsPath path = folder.isEmpty() ? source : source / folder;
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        const int listingError = errno;
        entries.push_back(entryOf(entry->d_type, source, below(folder, entry->d_name), callbacks));
        errno = listingError;
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

Result listFolder(const FsPath &source, const QByteArray &folder, const Callbacks &callbacks)
{
    std::vector<Entry> entries;
    if (!readFolder(source, folder, callbacks, entries))
        return Result::failed;
    for (const Entry &entry : entries) {
        if (!callbacks.keepGoing())
            return Result::stopped;
        if (entry.kind == Kind::file) {
            callbacks.onFile(entry.relative);
        } else if (entry.kind == Kind::folder) {
            const Result result = listFolder(source, entry.relative, callbacks);
            if (result != Result::done)
                return result;
        } else {
            callbacks.onOther({.relative = entry.relative,
                               .reason = reasonFor(entry),
                               .unreadable = entry.kind == Kind::unreadable});
        }
    }
    return Result::done;
}

} // namespace

Result list(const FsPath &source, const Callbacks &callbacks)
{
    return listFolder(source, {}, callbacks);
}

} // namespace SourceScan
