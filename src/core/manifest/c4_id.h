#pragma once

#include "core/io/fs_path.h"

#include <QByteArray>

// C4 IDs (SMPTE ST 2114), the identifiers ASC MHL chains use for manifests:
// "c4" followed by the SHA-512 of the content in base 58, 90 characters.
namespace C4Id {

QByteArray of(const QByteArray &content);
// Throws FileOps::FileError when the file cannot be read.
QByteArray ofFile(const FsPath &path);

} // namespace C4Id
