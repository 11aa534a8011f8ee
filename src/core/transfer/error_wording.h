#pragma once

#include <QString>

namespace FileOps {
class FileError;
}

// Short wordings for failed file operations. A wording is chosen from the
// operating system's error code, or from its message, never from the words of
// a path: a folder named "Disk" or "My Space" says nothing about the error.
namespace ErrorWording {

inline const QString fallback = QStringLiteral("Transfer error occurred");

// The wording for an errno value; empty when the table has none.
QString wordingForCode(int code);

// The wording for a message that holds no path (the system's message, or a
// text from another layer): the first row of the table whose text it
// contains; `fallback` when none does.
QString prettyError(const QString &message);

// What a failed job shows: the wording by code, else by the system's
// message, else the error's own text (operation, path and cause).
QString messageFor(const FileOps::FileError &error);

} // namespace ErrorWording
