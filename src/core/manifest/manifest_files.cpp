#include "core/manifest/manifest_files.h"

#include "core/io/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ManifestFiles {

void writeDurably(const FsPath &path, const QByteArray &content)
{
    FileOps::makeFolders(path.parent());
    const FsPath temporary = path.parent() / ("." + path.name() + ".tovanel-partial");
    // Written unnamed where the file system allows, and given its own name
    // at once when there is none yet: a run killed meanwhile leaves nothing
    // behind. A file that is replaced goes through the hidden name, for the
    // moment between naming and renaming; the next write of the same file
    // clears what a kill left there (a report's, of a job that never reached
    // the job list, would otherwise stay for good: its name carries the id).
    int fd = FileOps::openUnnamed(path.parent(), O_WRONLY, temporary);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = FileOps::openOrThrow(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, "create");
    FileOps::FileHandle file(fd);
    FileOps::writeAll(file.fd(), content.constData(), content.size(), temporary);
    FileOps::flushFileData(file.fd(), temporary);
    if (unnamed) {
        try {
            FileOps::linkUnnamed(file.fd(), path);
            file.closeOrThrow(path);
            return;
        } catch (const FileOps::FileError &error) {
            if (error.code() != EEXIST)
                throw;
        }
        ::unlink(temporary.c_str()); // left by a run killed between naming and renaming
        FileOps::linkUnnamed(file.fd(), temporary);
    }
    file.closeOrThrow(temporary);
    FileOps::renameReplacing(temporary, path);
}

} // namespace ManifestFiles
