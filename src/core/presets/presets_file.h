#pragma once

#include "core/presets/transfer_preset.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reading and writing "presets.json": the selected preset's id and the ordered
// preset list. Reading is lenient: every ill-typed member takes its default.
namespace PresetsFile {

enum class ReadOutcome {
    missing,   // no file at the path
    failed,    // unreadable, not UTF-8, or not JSON
    notObject, // valid JSON whose top level is not an object
    object,    // an object: selection and maybe a preset list below
};

struct Content
{
    ReadOutcome outcome = ReadOutcome::missing;
    std::optional<QString> selectedPresetId;
    // Only when "presets" is an array; absent otherwise (not an empty list).
    std::optional<QList<TransferPreset>> presets;
};

// Reads the file at `path`. Blocking: call it off the GUI thread.
Content read(const QString &path);
// Decodes file text (outcomes failed, notObject or object).
Content decode(const QByteArray &text);

// One preset object as a record; an empty id means the caller drops it.
TransferPreset presetFromJson(const nlohmann::ordered_json &object);

// The whole file as compact UTF-8 JSON.
QByteArray encode(const std::optional<QString> &selectedPresetId, const QList<TransferPreset> &presets);

} // namespace PresetsFile
