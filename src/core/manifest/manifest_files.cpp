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
    FileOps::FileHandle file(FileOps::openOrThrow(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, "create"));
    FileOps::writeAll(file.fd(), content.constData(), content.size(), temporary);
    if (::fdatasync(file.fd()) != 0)
        throw FileOps::FileError("flush", temporary, errno);
    file.closeOrThrow(temporary);
    FileOps::renameReplacing(temporary, path);
}

} // namespace ManifestFiles
