#pragma once

#include <QString>

// The per-user application data folder and the path join every module uses.
namespace AppPaths {

// Turns backslashes into "/" in both parts, adds "/" to `base` unless it ends
// with one (an empty base does not), and appends `tail`. Nothing else changes.
QString joinPath(QString base, QString tail);

// $HOME (or the current working directory when HOME is unset) joined with
// "Library/Application Support/Tovanel". Computing it never creates it.
QString appDataDir();

QString settingsFilePath();   // app_settings.json
QString presetsFilePath();    // presets.json
QString stateFilePath();      // transfer_state.json

// Creates the data folder with its missing parents; false when that fails.
bool ensureAppDataDir();

} // namespace AppPaths
