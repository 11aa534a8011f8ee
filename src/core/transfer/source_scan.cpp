#include "core/transfer/source_scan.h"

#include "core/io/app_paths.h"
#include "core/io/file_ops.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace SourceScan {

namespace {

enum class Kind { file, folder, other };

struct Entry
{
    QString path;
    Kind kind;
};

Kind kindOf(unsigned char type, const QString &path)
{
    switch (type) {
    case DT_REG: return Kind::file;
    case DT_DIR: return Kind::folder;
    case DT_UNKNOWN: break;
    default: return Kind::other;
    }
    struct stat st {};
    if (::lstat(FileOps::encodedPath(path).constData(), &st) != 0)
        return Kind::other;
    if (S_ISREG(st.st_mode))
        return Kind::file;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// Reads one folder whole and closes it before descending, so a deep tree
// never holds more than one folder open.
bool readFolder(const QString &folder, std::vector<Entry> &entries)
{
    DIR *dir = ::opendir(FileOps::encodedPath(folder).constData());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString path = AppPaths::joinPath(folder, QFile::decodeName(name));
        entries.push_back({path, kindOf(entry->d_type, path)});
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

Result listFolder(const QString &folder, const std::function<bool()> &keepGoing,
                  const std::function<void(const QString &)> &onFile)
{
    std::vector<Entry> entries;
    if (!readFolder(folder, entries))
        return Result::failed;
    for (const Entry &entry : entries) {
        if (!keepGoing())
            return Result::stopped;
        if (entry.kind == Kind::file) {
            onFile(entry.path);
        } else if (entry.kind == Kind::folder) {
            const Result result = listFolder(entry.path, keepGoing, onFile);
            if (result != Result::done)
                return result;
        }
    }
    return Result::done;
}

} // namespace

Result listFiles(const QString &source, const std::function<bool()> &keepGoing,
                 const std::function<void(const QString &file)> &onFile)
{
    return listFolder(source, keepGoing, onFile);
}

} // namespace SourceScan
