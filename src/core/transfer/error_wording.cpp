#include "core/transfer/error_wording.h"

#include "core/io/file_ops.h"

#include <cerrno>

namespace ErrorWording {

namespace {

const QString driveFull = QStringLiteral("Drive is full");
const QString permissionDenied = QStringLiteral("Permission denied");
const QString pathNotFound = QStringLiteral("Path not found");
const QString accessDenied = QStringLiteral("Access denied");
const QString readOnly = QStringLiteral("Drive is read-only");
const QString inUse = QStringLiteral("File is currently in use");
const QString locked = QStringLiteral("File is locked by another process");

struct Row
{
    const char *contained;
    const QString &wording;
};

// Messages from other layers and systems; order matters, the first match wins.
const Row textRows[] = {
    {"verification failed", QStringLiteral("Verification failed")},
    {"no space", driveFull},
    {"disk", driveFull},
    {"space", driveFull},
    {"permission", permissionDenied},
    {"path not found", pathNotFound},
    {"cannot find the path", pathNotFound},
    {"access is denied", accessDenied},
    {"being used", inUse},
    {"in use", inUse},
    {"used by another", inUse},
    {"the process cannot access the file", locked},
};

} // namespace

QString wordingForCode(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return driveFull;
    case EACCES:
    case EPERM:
        return permissionDenied;
    case ENOENT:
        return pathNotFound;
    case EROFS:
        return readOnly;
    case EBUSY:
    case ETXTBSY:
        return inUse;
    case EWOULDBLOCK:
        return locked;
    default:
        return {};
    }
}

QString prettyError(const QString &message)
{
    const QString text = message.toLower();
    for (const Row &row : textRows) {
        if (text.contains(QLatin1String(row.contained)))
            return row.wording;
    }
    return fallback;
}

QString messageFor(const FileOps::FileError &error)
{
    if (const QString byCode = wordingForCode(error.code()); !byCode.isEmpty())
        return byCode;
    if (error.code() != 0) {
        if (const QString byMessage = prettyError(error.systemText()); byMessage != fallback)
            return byMessage;
    }
    return error.text();
}

} // namespace ErrorWording
