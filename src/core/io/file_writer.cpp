#include "core/io/file_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

FileWriter::FileWriter()
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(2000);
}

FileWriter::~FileWriter()
{
    waitForPendingWrites();
}

void FileWriter::writeLater(const QString &path, const QByteArray &content)
{
    {
        QMutexLocker lock(&m_mutex);
        const bool alreadyScheduled = m_pending.contains(path);
        m_pending.insert(path, content);
        if (alreadyScheduled)
            return;
    }
    m_pool.start([this, path] { writePending(path); });
}

void FileWriter::waitForPendingWrites()
{
    m_pool.waitForDone();
}

void FileWriter::writePending(const QString &path)
{
    QByteArray content;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_pending.find(path);
        if (it == m_pending.end())
            return;
        content = it.value();
        m_pending.erase(it);
    }
    writeNow(path, content);
}

bool FileWriter::writeNow(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
