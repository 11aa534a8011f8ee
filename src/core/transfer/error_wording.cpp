#include "core/transfer/error_wording.h"

namespace ErrorWording {

namespace {

struct Row
{
    const char *contained;
    const char *wording;
};

// Order matters: the first match wins.
constexpr Row table[] = {
    {"verification failed", "Verification failed"},
    {"no space", "Drive is full"},
    {"disk", "Drive is full"},
    {"space", "Drive is full"},
    {"permission", "Permission denied"},
    {"path not found", "Path not found"},
    {"cannot find the path", "Path not found"},
    {"access is denied", "Access denied"},
    {"being used", "File is currently in use"},
    {"in use", "File is currently in use"},
    {"used by another", "File is currently in use"},
    {"the process cannot access the file", "File is locked by another process"},
};

} // namespace

QString prettyError(const QString &errorText)
{
    const QString text = errorText.toLower();
    for (const Row &row : table) {
        if (text.contains(QLatin1String(row.contained)))
            return QString::fromLatin1(row.wording);
    }
    return fallback;
}

QString messageFor(const QString &errorText)
{
    const QString wording = prettyError(errorText);
    return wording == fallback ? errorText : wording;
}

} // namespace ErrorWording
