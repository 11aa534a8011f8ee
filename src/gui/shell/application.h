#pragma once

#include "gui/shell/app_shell.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"

#include <QString>

// The application's root: the one engine and the one preset store, and the
// single window showing AppShell. Closing the window ends the application.
class Application
{
public:
    Application(const QString &displayName, bool launchedAtStartup);

    // Shows the window, restored from minimised or maximised, and focuses it.
    void showWindow();

    TransferEngine &engine() { return m_engine; }
    PresetStore &presetStore() { return m_presetStore; }

private:
    // Declared in the order of building: store, engine, then the window that
    // uses both (and is destroyed before them).
    PresetStore m_presetStore;
    TransferEngine m_engine;
    AppShell m_window;
};
