#include "core/io/file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

FileWriter::FileWriter(QObject *parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(2000);
    connect(this, &FileWriter::written, this, &FileWriter::noteOutcome, Qt::QueuedConnection);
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

void FileWriter::noteOutcome(const WriteOutcome &outcome)
{
    const QString problem = outcome.ok ? QString() : outcome.reason;
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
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
    emit written(writeNow(path, content));
}

WriteOutcome FileWriter::writeNow(const QString &path, const QByteArray &content)
{
    WriteOutcome outcome{path, false, {}};
    // std::filesystem, unlike QDir::mkpath, says why a folder cannot be made.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), error);
    if (error) {
        outcome.reason = QString::fromStdString(error.message());
        return outcome;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        outcome.reason = file.errorString();
        file.cancelWriting();
        return outcome;
    }
    if (!file.commit()) {
        outcome.reason = file.errorString();
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}
