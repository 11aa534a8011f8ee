#include "app/app_shell.h"

#include "services/preset_store.h"
#include "services/transfer_engine.h"

AppShell::AppShell(PresetStore &presetStore, TransferEngine &engine, bool launchedAtStartup, QWidget *parent)
    : QWidget(parent)
    , m_presetStore(presetStore)
    , m_engine(engine)
    , m_launchedAtStartup(launchedAtStartup)
{
    setObjectName(QStringLiteral("appShell"));
    resize(1200, 800);
}
