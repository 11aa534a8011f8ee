#pragma once

#include <QString>

// The per-user application data folder and the path join every module uses.
namespace AppPaths {

// Turns backslashes into "/" in both parts, adds "/" to `base` unless it ends
// with one (an empty base does not), and appends `tail`. Nothing else changes.
QString joinPath(QString base, QString tail);

// Where the three JSON files live. $TOVANEL_DATA_DIR when set (scripts and
// tests); otherwise the platform's per-user application data folder:
// "$HOME/Library/Application Support/Tovanel" on macOS,
// "$XDG_DATA_HOME/Tovanel" (default "$HOME/.local/share/Tovanel") elsewhere.
// The current folder stands in for an unset HOME. Computing it never creates it.
QString appDataDir();

// For the rest of this process: the folder a start chose to use (the old
// folder when its files could not be moved from there). Set once at start,
// before any data file is read; empty goes back to the rule above.
void useDataFolder(const QString &folder);

// The folder earlier Linux builds used ("$HOME/Library/Application
// Support/Tovanel"); empty where it is the data folder itself or
// $TOVANEL_DATA_DIR names the data folder.
QString legacyAppDataDir();

QString settingsFilePath();   // app_settings.json
QString presetsFilePath();    // presets.json
QString stateFilePath();      // transfer_state.json

// "tovanel.lock", in the data folder: held by the one process that owns the
// folder for its whole life, and by a data-folder move while it runs.
QString lockFileName();

// Creates the data folder with its missing parents; false when that fails.
bool ensureAppDataDir();

} // namespace AppPaths
