#pragma once

// Small fixture pieces shared by the engine tests: the temporary data folder,
// files of known content and lookups of jobs by id.

#include "core/transfer/destination_layout.h"
#include "core/transfer/transfer_engine.h"
#include "support/temp_data_folder.h"
#include "support/test_files.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace TransferTest {

using TestSupport::TempDataFolder;

using TestFiles::patternBytes;
using TestFiles::writeFile;

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The hidden name a copy of `path` is written under until it is whole.
inline QString temporaryFor(const QString &path)
{
    return DestinationLayout::temporaryNameFor(FsPath::fromText(path)).toDisplay();
}

using TestFiles::filesBelow;

inline TransferJob jobById(const TransferEngine &engine, const QString &id)
{
    for (const TransferJob &job : engine.jobs()) {
        if (job.id == id)
            return job;
    }
    return {};
}

inline QStringList idsInOrder(const TransferEngine &engine)
{
    QStringList ids;
    for (const TransferJob &job : engine.jobs())
        ids.append(job.id);
    return ids;
}

// Starts the job at once and waits until it is completed, failed or cancelled.
inline TransferJob runToEnd(TransferEngine &engine, AddJobRequest request)
{
    request.startNow = true;
    const QString id = engine.addJob(request);
    if (!QTest::qWaitFor([&] { return jobById(engine, id).isHistory(); }, 20'000))
        qWarning("job %s did not end", qPrintable(id));
    return jobById(engine, id);
}

inline TransferStatus statusOf(const TransferEngine &engine, const QString &id)
{
    return jobById(engine, id).status;
}

} // namespace TransferTest
