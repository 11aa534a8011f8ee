#pragma once

#include "core/transfer/file_record.h"

#include <nlohmann/json.hpp>

#include <optional>

// A file record as one JSON object, keys in a fixed order:
//   {"path":"DCIM/100/a.jpg","size":4000,"modified":"2024-03-07T11:30:00.250Z",
//    "modifiedNs":1709811000250000000,"hashes":{"sha256":"…","xxh128":"…"},"destination":"/out/DCIM/100/a.jpg",
//    "outcome":"copied","verified":true,"destinationIndex":0,"clip":{…}}
// ("clip": the clip's facts, see ClipFactsJson; only for files whose facts were read)
// JSON text must be UTF-8, file names need not be: a path that is not valid
// UTF-8 is written as text for reading ("\uFFFD" where bytes do not decode)
// and, exactly, in base64 under "pathBytes" / "destinationBytes".
namespace FileRecordJson {

nlohmann::ordered_json toJson(const FileRecord &record);
// nullopt when the object lacks a path or a destination.
std::optional<FileRecord> fromJson(const nlohmann::ordered_json &object);

} // namespace FileRecordJson
