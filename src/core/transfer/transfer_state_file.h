#pragma once

#include "core/transfer/transfer_job.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The format of "transfer_state.json": compact UTF-8 JSON, keys in a fixed
// order, enumerations by name. Reading is lenient field by field.
namespace TransferStateFile {

inline constexpr int formatVersion = 3;

nlohmann::ordered_json jobToJson(const TransferJob &job);
// The whole file; `savedAt` is written in local time without a zone.
QByteArray serialize(const QList<TransferJob> &jobs, const QDateTime &savedAt);

struct Loaded
{
    QList<TransferJob> jobs;
    // False when the file is missing or unusable as a whole: the runner is
    // then left for the user to start.
    bool usable = false;
};

// Reads the file's text. A wrong value takes its field's default; entries
// that are not objects, lack an id, source or destination, or repeat an
// earlier id are passed over. Running and paused jobs come back queued.
Loaded parse(const QByteArray &text);
// Reads the file at `path`; not usable when it is missing or unreadable.
Loaded read(const QString &path);

} // namespace TransferStateFile
