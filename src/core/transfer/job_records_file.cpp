#include "core/transfer/job_records_file.h"

#include "core/io/app_paths.h"
#include "core/io/json_values.h"
#include "core/transfer/file_record_json.h"

#include <QDir>
#include <QFile>

namespace JobRecordsFile {

QString folder()
{
    return AppPaths::joinPath(AppPaths::appDataDir(), QStringLiteral("records"));
}

QString pathFor(const QString &jobId)
{
    return AppPaths::joinPath(folder(), jobId + QStringLiteral(".jsonl"));
}

bool append(const QString &jobId, const QList<FileRecord> &records)
{
    if (records.isEmpty())
        return true;
    QByteArray lines;
    for (const FileRecord &record : records)
        lines += JsonValues::compact(FileRecordJson::toJson(record)) + '\n';
    QFile file(pathFor(jobId));
    if (!QDir().mkpath(folder()) || !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(lines) == lines.size();
}

QList<FileRecord> read(const QString &jobId)
{
    QList<FileRecord> records;
    QFile file(pathFor(jobId));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (const auto json = JsonValues::parse(line)) {
            if (const auto record = FileRecordJson::fromJson(*json))
                records.append(*record);
        }
    }
    return records;
}

bool exists(const QString &jobId)
{
    return QFile::exists(pathFor(jobId));
}

void remove(const QString &jobId)
{
    QFile::remove(pathFor(jobId));
}

} // namespace JobRecordsFile
