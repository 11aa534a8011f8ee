#pragma once

#include "core/io/fs_path.h"

#include <QByteArray>

// Writing the small files that go beside a job's copies (manifests, checksum
// files, reports): a file is written under a temporary name, flushed to the
// medium, then renamed over the old one, so a reader finds the old file or the
// new one, never half of one.
namespace ManifestFiles {

// Throws FileOps::FileError.
void writeDurably(const FsPath &path, const QByteArray &content);

} // namespace ManifestFiles
