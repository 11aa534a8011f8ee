#include "app/app_shell.h"

#include "screens/home_screen.h"
#include "services/preset_store.h"
#include "services/transfer_engine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

AppShell::AppShell(PresetStore &presetStore, TransferEngine &engine, bool launchedAtStartup, QWidget *parent)
    : QWidget(parent)
    , m_presetStore(presetStore)
    , m_engine(engine)
    , m_launchedAtStartup(launchedAtStartup)
    , m_home(new HomeScreen(presetStore, engine, this))
{
    setObjectName(QStringLiteral("appShell"));
    setMinimumSize(480, 420);
    resize(1200, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_home);

    // The remembered preset's name follows renames and deletions.
    connect(&m_presetStore, &PresetStore::changed, this, &AppShell::redraw);
    connect(m_home, &HomeScreen::toggleAdvancedRequested, this, &AppShell::toggleAdvanced);
    redraw();
}

AppShell::~AppShell()
{
    m_settingsFile.waitForPendingWrites();
}

std::optional<QString> AppShell::rememberedPresetName(const QList<TransferPreset> &presets,
                                                      const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const auto &preset : presets) {
        if (preset.id == *id)
            return preset.name;
    }
    return std::nullopt;
}

void AppShell::redraw()
{
    // Every change of "Verified copy" redraws, so new jobs always take the
    // toggle's current value; jobs already added keep their own.
    m_engine.setDefaultVerifyCopies(m_verifiedCopy);

    ShellValues values;
    values.showAdvanced = m_showAdvanced;
    values.verifiedCopy = m_verifiedCopy;
    values.rememberSdPreset = m_settings.rememberSdPreset;
    values.sdAutoStartNextTime = m_settings.sdAutoStartNextTime;
    values.sdImportFullCard = m_settings.sdImportFullCard;
    values.launchOnStartup = m_launchOnStartup;
    values.startMinimizedToTray = m_settings.startMinimizedToTray;
    values.rememberedPresetName = rememberedPresetName(m_presetStore.presets(), m_settings.sdPreferredPresetId);
    m_home->setValues(values);
}

void AppShell::toggleAdvanced()
{
    m_showAdvanced = !m_showAdvanced;
    redraw();
}

void AppShell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_firstFrameScheduled)
        return;
    // Once the first frame is on screen: load the settings and, on a first
    // run, welcome the user.
    m_firstFrameScheduled = true;
    QTimer::singleShot(0, this, &AppShell::runFirstFrameSequence);
}

void AppShell::runFirstFrameSequence()
{
    // The read runs off the GUI thread; the answer is dropped if the shell
    // has gone by then.
    AppSettingsFile::readLater(this, [this](std::optional<AppSettings> stored) {
        loadSettings(stored);
        loadStartupSettings();
        if (!m_settings.hasSeenOnboarding && !m_launchedAtStartup)
            showOnboardingDialog();
        emit firstFrameSequenceDone();
    });
}

void AppShell::loadSettings(const std::optional<AppSettings> &stored)
{
    // A missing or unreadable file keeps the values the shell has.
    if (stored)
        m_settings = *stored;
    m_settingsLoaded = true;
    redraw();
}

void AppShell::loadStartupSettings()
{
    // Starting at login is not offered on this platform: it always reads off.
    m_launchOnStartup = false;
    redraw();
}

void AppShell::saveSettings()
{
    m_settingsFile.save(m_settings);
}

void AppShell::waitForPendingSaves()
{
    m_settingsFile.waitForPendingWrites();
}

void AppShell::showOnboardingDialog()
{
    // Filled by the onboarding dialog.
}

void AppShell::closeEvent(QCloseEvent *event)
{
    // No background mode: closing the window ends the application at once,
    // whatever is running.
    event->accept();
    QCoreApplication::quit();
}
