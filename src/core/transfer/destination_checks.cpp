#include "core/transfer/destination_checks.h"

#include "core/io/file_ops.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace DestinationChecks {

namespace {

// The absolute, link-free form of `path`: its longest existing part resolved
// by the system, the rest appended as written.
QByteArray resolved(const QString &path)
{
    QByteArray rest;
    QByteArray existing = FsPath::fromText(QDir::cleanPath(QDir::current().absoluteFilePath(path))).bytes();
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(existing.constData(), buffer)) {
            QByteArray result(buffer);
            if (!rest.isEmpty())
                result = (result == "/" ? QByteArray() : result) + rest;
            return result;
        }
        const qsizetype slash = existing.lastIndexOf('/');
        if (slash <= 0)
            return existing + rest;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
}

// `bytes` in the unit `reference` would be shown in, so two figures side by
// side compare at a glance ("9.1 GB, 0.3 GB").
QString formatIn(std::int64_t bytes, std::int64_t reference)
{
    const double value = static_cast<double>(bytes);
    if (reference >= 1'000'000'000)
        return QStringLiteral("%1 GB").arg(value / 1e9, 0, 'f', 1);
    if (reference >= 1'000'000)
        return QStringLiteral("%1 MB").arg(value / 1e6, 0, 'f', 0);
    if (reference >= 1'000)
        return QStringLiteral("%1 KB").arg(value / 1e3, 0, 'f', 0);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool isInside(const QByteArray &inner, const QByteArray &outer)
{
    return outer == "/" ? inner != "/" : inner.startsWith(outer + '/');
}

} // namespace

QString overlapProblem(const QString &source, const QString &destination)
{
    if (source.trimmed().isEmpty() || destination.trimmed().isEmpty())
        return {};
    const QByteArray from = resolved(source);
    const QByteArray to = resolved(destination);
    if (from == to)
        return QStringLiteral("The destination is the source folder itself; choose another folder");
    if (isInside(to, from))
        return QStringLiteral("The destination is inside the source folder; choose a folder outside it");
    if (isInside(from, to))
        return QStringLiteral("The destination holds the source folder; choose a folder outside the source");
    return {};
}

QString destinationsProblem(const QStringList &destinations)
{
    for (qsizetype i = 1; i < destinations.size(); ++i) {
        const QByteArray backup = resolved(destinations[i]);
        for (qsizetype j = 0; j < i; ++j) {
            const QByteArray other = resolved(destinations[j]);
            if (backup == other)
                return QStringLiteral("The backup destination %1 is the same folder as %2").arg(destinations[i], destinations[j]);
            if (isInside(backup, other) || isInside(other, backup))
                return QStringLiteral("The backup destination %1 and %2 lie one inside the other")
                    .arg(destinations[i], destinations[j]);
        }
    }
    return {};
}

QString freeSpaceProblem(const QList<SpaceNeed> &needs)
{
    struct Drive
    {
        QString destination;
        std::int64_t needed = 0;
        std::optional<std::int64_t> free;
    };
    QList<std::pair<std::uint64_t, Drive>> drives;
    for (const SpaceNeed &need : needs) {
        FsPath probe = FsPath::fromText(need.destination);
        auto stat = FileOps::statPath(probe);
        while (!stat && !probe.parent().isEmpty() && probe.parent() != probe) {
            probe = probe.parent();
            stat = FileOps::statPath(probe);
        }
        const std::uint64_t device = stat ? stat->device : 0;
        auto it = std::find_if(drives.begin(), drives.end(), [&](const auto &drive) { return drive.first == device; });
        if (it == drives.end()) {
            drives.append({device, Drive{need.destination, 0, FileOps::freeSpace(probe)}});
            it = drives.end() - 1;
        }
        it->second.needed += need.bytes;
    }
    for (const auto &[device, drive] : drives) {
        if (drive.free && *drive.free < drive.needed)
            return QStringLiteral("Needs %1, %2 free on %3")
                .arg(formatIn(drive.needed, drive.needed), formatIn(*drive.free, drive.needed), drive.destination);
    }
    return {};
}

QString formatSize(std::int64_t bytes)
{
    return formatIn(bytes, bytes);
}

} // namespace DestinationChecks
