#include "core/transfer/source_scan.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace SourceScan {

namespace {

enum class Kind { file, folder, other };

struct Entry
{
    QByteArray relative;
    Kind kind;
};

Kind kindOf(unsigned char type, const FsPath &source, const QByteArray &relative)
{
    switch (type) {
    case DT_REG: return Kind::file;
    case DT_DIR: return Kind::folder;
    case DT_UNKNOWN: break;
    default: return Kind::other;
    }
    struct stat st {};
    if (::lstat((source / relative).c_str(), &st) != 0)
        return Kind::other;
    if (S_ISREG(st.st_mode))
        return Kind::file;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

QByteArray below(const QByteArray &folder, const char *name)
{
    return folder.isEmpty() ? QByteArray(name) : folder + '/' + name;
}

// Reads one folder whole and closes it before descending, so a deep tree
// never holds more than one folder open.
bool readFolder(const FsPath &source, const QByteArray &folder, std::vector<Entry> &entries)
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
        const QByteArray relative = below(folder, entry->d_name);
        entries.push_back({relative, kindOf(entry->d_type, source, relative)});
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

Result listFolder(const FsPath &source, const QByteArray &folder, const std::function<bool()> &keepGoing,
                  const std::function<void(const QByteArray &)> &onFile)
{
    std::vector<Entry> entries;
    if (!readFolder(source, folder, entries))
        return Result::failed;
    for (const Entry &entry : entries) {
        if (!keepGoing())
            return Result::stopped;
        if (entry.kind == Kind::file) {
            onFile(entry.relative);
        } else if (entry.kind == Kind::folder) {
            const Result result = listFolder(source, entry.relative, keepGoing, onFile);
            if (result != Result::done)
                return result;
        }
    }
    return Result::done;
}

} // namespace

Result listFiles(const FsPath &source, const std::function<bool()> &keepGoing,
                 const std::function<void(const QByteArray &relative)> &onFile)
{
    return listFolder(source, {}, keepGoing, onFile);
}

} // namespace SourceScan
