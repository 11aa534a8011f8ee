#pragma once

#include "core/transfer/file_record.h"

#include <QList>

// Gives a file's records the clip facts its copy did not bring: read from the
// file's first copy (the main destination's, unless a different file holds
// its name there), never from the source again.
namespace RecordClipFacts {

// `records`: one file's records, one per destination in their order.
void completeFromCopy(QList<FileRecord> &records);

} // namespace RecordClipFacts
