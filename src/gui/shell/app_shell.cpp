#include "gui/shell/app_shell.h"

#include "gui/home/home_screen.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/settings/advanced_panel.h"
#include "gui/onboarding/onboarding_dialog.h"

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
    , m_advanced(new AdvancedPanel)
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

    m_home->setSettingsContent(m_advanced);
    connect(m_advanced, &AdvancedPanel::launchOnStartupChanged, this, &AppShell::setLaunchOnStartup);
    connect(m_advanced, &AdvancedPanel::startMinimizedToTrayChanged, this, &AppShell::setStartMinimizedToTray);
    connect(m_advanced, &AdvancedPanel::verifiedCopyChanged, this, &AppShell::setVerifiedCopy);
    connect(m_advanced, &AdvancedPanel::rememberSdPresetChanged, this, &AppShell::setRememberSdPreset);
    connect(m_advanced, &AdvancedPanel::sdAutoStartNextTimeChanged, this, &AppShell::setSdAutoStartNextTime);
    connect(m_advanced, &AdvancedPanel::sdImportFullCardChanged, this, &AppShell::setSdImportFullCard);
    connect(m_advanced, &AdvancedPanel::forgetSdAutomationRequested, this, &AppShell::forgetSdAutomation);
    // The settings panel stays open beneath the tutorial.
    connect(m_advanced, &AdvancedPanel::showWelcomeTutorialRequested, this, &AppShell::showOnboardingDialog);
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
    m_advanced->setValues(values);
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
    m_settingsFile.readLater(this, [this](std::optional<AppSettings> stored) {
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
    if (m_onboarding)
        return;
    m_onboarding = new OnboardingDialog(this);
    m_onboarding->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_onboarding, &OnboardingDialog::completed, this, &AppShell::finishOnboarding);
    // Modal over the window without a nested event loop.
    m_onboarding->open();
}

void AppShell::finishOnboarding()
{
    m_settings.hasSeenOnboarding = true;
    redraw();
    saveSettings();
}

void AppShell::setLaunchOnStartup(bool)
{
    // Starting at login is not offered on this platform: the switch stays off
    // and nothing is saved.
    redraw();
}

void AppShell::setStartMinimizedToTray(bool on)
{
    m_settings.startMinimizedToTray = on;
    redraw();
    saveSettings();
}

void AppShell::setVerifiedCopy(bool on)
{
    // Kept for this run only.
    m_verifiedCopy = on;
    redraw();
}

void AppShell::setRememberSdPreset(bool on)
{
    m_settings.rememberSdPreset = on;
    if (!on) {
        m_settings.sdPreferredPresetId.reset();
        m_settings.sdAutoStartNextTime = false;
    }
    redraw();
    saveSettings();
}

void AppShell::setSdAutoStartNextTime(bool on)
{
    m_settings.sdAutoStartNextTime = on;
    if (on)
        m_settings.rememberSdPreset = true;
    redraw();
    saveSettings();
}

void AppShell::setSdImportFullCard(bool on)
{
    m_settings.sdImportFullCard = on;
    redraw();
    saveSettings();
}

void AppShell::forgetSdAutomation()
{
    m_settings.rememberSdPreset = false;
    m_settings.sdAutoStartNextTime = false;
    m_settings.sdImportFullCard = false;
    m_settings.sdPreferredPresetId.reset();
    redraw();
    saveSettings();
}

void AppShell::closeEvent(QCloseEvent *event)
{
    // No background mode: closing the window ends the application at once,
    // whatever is running.
    event->accept();
    QCoreApplication::quit();
}
