#pragma once

#include "core/catalog/catalog_record.h"

#include <QList>
#include <QString>

#include <functional>

// The local queue of catalog entries that could not be written yet (the
// team's database unreachable): "catalog_queue.jsonl" in the data folder, one
// entry per line, appended through FileWriter (flushed, never a cut line).
// The app and tovanel-cli may share it: every use holds its lock file.
class CatalogQueueFile
{
public:
    explicit CatalogQueueFile(QString path = defaultPath());

    static QString defaultPath();
    QString path() const { return m_path; }

    // Adds entries at the end; the error, or empty.
    QString append(const QList<CatalogEntry> &entries) const;

    // Hands every queued entry to `send`; when it returns no error the queue
    // is emptied, else it stays as it was. The lock is held throughout, so
    // nothing is appended meanwhile and lost. Returns the error, if any.
    QString sendAll(const std::function<QString(const QList<CatalogEntry> &)> &send) const;

    // How many entries wait (lines that are not entries do not count).
    int size() const;

private:
    QString m_path;
};
