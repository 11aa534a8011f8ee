#include "core/catalog/catalog_queue_file.h"

#include "core/io/app_paths.h"
#include "core/io/file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <functional>

namespace {

QList<CatalogEntry> readEntries(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    QList<CatalogEntry> entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (const std::optional<CatalogEntry> entry = CatalogEntryText::decode(line))
            entries.append(*entry);
    }
    return entries;
}

// Held while the queue is read, sent and emptied, or appended to.
class QueueLock
{
public:
    explicit QueueLock(const QString &path)
        : m_lock(path + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(60000);
        m_locked = m_lock.lock();
    }
    bool locked() const { return m_locked; }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

} // namespace

CatalogQueueFile::CatalogQueueFile(QString path)
    : m_path(std::move(path))
{
}

QString CatalogQueueFile::defaultPath()
{
    return AppPaths::joinPath(AppPaths::appDataDir(), QStringLiteral("catalog_queue.jsonl"));
}

QString CatalogQueueFile::append(const QList<CatalogEntry> &entries) const
{
    if (entries.isEmpty())
        return {};
    QByteArray lines;
    for (const CatalogEntry &entry : entries)
        lines += CatalogEntryText::encode(entry) + '\n';
    QDir().mkpath(QFileInfo(m_path).path());
    const QueueLock lock(m_path);
    if (!lock.locked())
        return QStringLiteral("%1: its lock cannot be taken").arg(m_path);
    const WriteOutcome outcome = FileWriter::appendNow(m_path, lines);
    return outcome.ok ? QString() : QStringLiteral("%1: %2").arg(m_path, outcome.reason);
}

QString CatalogQueueFile::sendAll(const std::function<QString(const QList<CatalogEntry> &)> &send) const
{
    if (!QFile::exists(m_path))
        return {};
    const QueueLock lock(m_path);
    if (!lock.locked())
        return QStringLiteral("%1: its lock cannot be taken").arg(m_path);
    QString error;
    const QList<CatalogEntry> entries = readEntries(m_path, &error);
    if (!error.isEmpty())
        return error;
    if (!entries.isEmpty()) {
        error = send(entries);
        if (!error.isEmpty())
            return error;
    }
    // Sent: entries written twice after a crash here do no harm.
    if (!QFile::remove(m_path))
        return QStringLiteral("%1 was sent but cannot be removed").arg(m_path);
    return {};
}

int CatalogQueueFile::size() const
{
    QString error;
    return int(readEntries(m_path, &error).size());
}
