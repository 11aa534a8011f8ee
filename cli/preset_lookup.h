#pragma once

#include "core/presets/transfer_preset.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Finding a preset named on the command line and what a transfer made from it
// gets, the way the app's transfer card computes it.
namespace PresetLookup {

// The first preset whose id is `nameOrId`, else the first whose name is, else
// the only one whose name matches without case.
std::optional<TransferPreset> find(const QList<TransferPreset> &presets, const QString &nameOrId);

// "presets" output: one line per preset, the selected one marked with "*".
QString listText(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId);
// "presets --json": one compact JSON object with the selection and the presets.
QByteArray listJson(const QList<TransferPreset> &presets, const std::optional<QString> &selectedId);

} // namespace PresetLookup
