#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThreadPool>

// Writes whole files on one background thread, so the GUI thread never waits
// on a disk. Writes run one after another and never interleave; each file is
// replaced atomically (the old content or the new, never a mix). A write asked
// for while an earlier one of the same path still waits takes its place, so the
// last content wins. Failures are swallowed: the next write tries again.
class FileWriter
{
public:
    FileWriter();
    ~FileWriter(); // waits for pending writes

    void writeLater(const QString &path, const QByteArray &content);
    void waitForPendingWrites();

    // Creates the parent folder and replaces the file atomically.
    static bool writeNow(const QString &path, const QByteArray &content);

private:
    void writePending(const QString &path);

    QThreadPool m_pool;
    QMutex m_mutex;
    QHash<QString, QByteArray> m_pending;
};
