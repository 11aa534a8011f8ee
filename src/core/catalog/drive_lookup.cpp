#include "core/catalog/drive_lookup.h"

#include "core/cards/block_device.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

bool lies(const QString &path, const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.startsWith(mountPoint) && (path.size() == mountPoint.size() || path.at(mountPoint.size()) == QLatin1Char('/'));
}

// The serial sysfs gives for the disk that holds `device`; empty when none.
QString serialOf(const QString &device)
{
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return {};
    QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    if (QFileInfo::exists(folder + QStringLiteral("/partition")))
        folder = QFileInfo(folder).absolutePath();
    for (const QString &file : {QStringLiteral("/device/serial"), QStringLiteral("/serial")}) {
        QFile serial(folder + file);
        if (serial.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLatin1(serial.read(256)).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return {};
}

} // namespace

DriveLookup::DriveLookup()
    : DriveLookup(MountTable::current())
{
}

DriveLookup::DriveLookup(QList<MountEntry> mounts)
    : m_mounts(std::move(mounts))
{
    for (const MountEntry &mount : std::as_const(m_mounts))
        m_mountPoints.insert(mount.mountPoint);
}

CatalogDrive DriveLookup::driveOf(const QString &absolutePath)
{
    // A file lies on its folder's drive (unless something is mounted on the
    // file itself): the many files of one folder look through the mounts once.
    const qsizetype slash = absolutePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 && !m_mountPoints.contains(absolutePath) ? absolutePath.left(slash) : QString();
    if (!folder.isEmpty()) {
        if (const auto known = m_byFolder.constFind(folder); known != m_byFolder.cend())
            return *known;
        return m_byFolder[folder] = driveHolding(folder);
    }
    return driveHolding(absolutePath);
}

CatalogDrive DriveLookup::driveHolding(const QString &absolutePath)
{
    const MountEntry *holder = nullptr;
    for (const MountEntry &mount : std::as_const(m_mounts)) {
        if (lies(absolutePath, mount.mountPoint) && (!holder || mount.mountPoint.size() >= holder->mountPoint.size()))
            holder = &mount;
    }
    const QString mountPoint = holder ? holder->mountPoint : QStringLiteral("/");
    if (const auto known = m_byMountPoint.constFind(mountPoint); known != m_byMountPoint.cend())
        return *known;
    CatalogDrive drive;
    drive.mountPoint = mountPoint;
    if (holder && holder->source.startsWith(QLatin1String("/dev/"))) {
        drive.volumeUuid = BlockDevice::uuid(holder->source);
        drive.volumeLabel = BlockDevice::label(holder->source);
        drive.serial = serialOf(holder->source);
    }
    drive.key = !drive.volumeUuid.isEmpty()
        ? QStringLiteral("uuid:") + drive.volumeUuid
        : QStringLiteral("mount:%1:%2").arg(QSysInfo::machineHostName(), mountPoint);
    m_byMountPoint.insert(mountPoint, drive);
    return drive;
}
