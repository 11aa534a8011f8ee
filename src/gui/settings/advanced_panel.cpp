#include "gui/settings/advanced_panel.h"

#include "gui/style/theme.h"
#include "gui/settings/toggle_tile.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int panelWidth = 300;

QLabel *sectionTitle(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 12px; color: %1; padding-top: 2px;")
                             .arg(Theme::css(Theme::secondaryText)));
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("sectionDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::css(Theme::border)));
    return line;
}

QFrame *box(QVBoxLayout *&layout)
{
    auto *frame = new QFrame;
    frame->setProperty("role", "settingsBox");
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->setSpacing(4);
    return frame;
}

QPushButton *textButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("kind", "text");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AdvancedPanel::AdvancedPanel(QWidget *parent)
    : QWidget(parent)
    , m_launchOnStartup(new ToggleTile(
          QStringLiteral("Launch Tovanel on startup"),
          QStringLiteral("Tovanel starts when you sign in and can keep watching for SD cards in the tray."),
          QStringLiteral("Tovanel only runs when you open it manually.")))
    , m_startMinimized(new ToggleTile(QStringLiteral("Start minimized to tray"),
                                      QStringLiteral("When Tovanel launches, it stays hidden in the tray."),
                                      QStringLiteral("When Tovanel launches, it opens the main window.")))
    , m_verifiedCopy(new ToggleTile(QStringLiteral("Verified copy"),
                                    QStringLiteral("Every copied file is checksum-verified after transfer."),
                                    QStringLiteral("Faster transfers, but copied files are not checksum-verified.")))
    , m_rememberSdPreset(new ToggleTile(QStringLiteral("Remember SD preset"),
                                        QStringLiteral("Tovanel remembers your last SD import preset."),
                                        QStringLiteral("SD import preset is chosen manually each time.")))
    , m_autoStart(new ToggleTile(QStringLiteral("Auto-start on card detect"),
                                 QStringLiteral("When a card is detected, Tovanel starts importing automatically."),
                                 QStringLiteral("Card detection still works, but Tovanel asks first.")))
    , m_importFullCard(new ToggleTile(QStringLiteral("Import full card"), QStringLiteral("Imports from the drive root."),
                                      QStringLiteral("Imports only the media folder (for example DCIM).")))
    , m_rememberedPreset(new QLabel(QStringLiteral("None")))
    , m_forget(textButton(QStringLiteral("Forget SD automation"), QStringLiteral("forgetSdAutomationButton")))
    , m_showTutorial(textButton(QStringLiteral("Show welcome tutorial"), QStringLiteral("showWelcomeTutorialButton")))
{
    setObjectName(QStringLiteral("advancedPanel"));
    setFixedWidth(panelWidth);
    setStyleSheet(QStringLiteral("QFrame[role=\"settingsBox\"] { background: %1; border: 1px solid %2; border-radius: %3px; }"
                                 "QFrame[role=\"settingsBox\"] QLabel { background: transparent; border: none; }")
                      .arg(Theme::css(Theme::surface))
                      .arg(Theme::css(Theme::border))
                      .arg(Theme::radiusTile - 2));
    m_launchOnStartup->setObjectName(QStringLiteral("launchOnStartupTile"));
    m_startMinimized->setObjectName(QStringLiteral("startMinimizedTile"));
    m_verifiedCopy->setObjectName(QStringLiteral("verifiedCopyTile"));
    m_rememberSdPreset->setObjectName(QStringLiteral("rememberSdPresetTile"));
    m_autoStart->setObjectName(QStringLiteral("autoStartTile"));
    m_importFullCard->setObjectName(QStringLiteral("importFullCardTile"));

    auto *title = new QLabel(QStringLiteral("Advanced"));
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(sectionTitle(QStringLiteral("Windows startup")));
    layout->addWidget(m_launchOnStartup);
    layout->addWidget(m_startMinimized);
    layout->addWidget(divider());
    layout->addWidget(sectionTitle(QStringLiteral("Copy verification")));
    layout->addWidget(m_verifiedCopy);
    layout->addWidget(divider());
    layout->addWidget(sectionTitle(QStringLiteral("SD card automation")));
    layout->addWidget(m_rememberSdPreset);
    layout->addWidget(m_autoStart);
    layout->addWidget(m_importFullCard);

    QVBoxLayout *presetLayout = nullptr;
    QFrame *presetBox = box(presetLayout);
    presetBox->setObjectName(QStringLiteral("rememberedPresetBox"));
    auto *presetLabel = new QLabel(QStringLiteral("Remembered preset"));
    presetLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_rememberedPreset->setObjectName(QStringLiteral("rememberedPresetName"));
    m_rememberedPreset->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));
    presetLayout->addWidget(presetLabel);
    presetLayout->addWidget(m_rememberedPreset);
    presetLayout->addWidget(m_forget, 0, Qt::AlignLeft);
    layout->addWidget(presetBox);

    layout->addWidget(divider());
    layout->addWidget(sectionTitle(QStringLiteral("Help")));
    QVBoxLayout *helpLayout = nullptr;
    QFrame *helpBox = box(helpLayout);
    helpBox->setObjectName(QStringLiteral("welcomeTutorialBox"));
    auto *helpLabel = new QLabel(QStringLiteral("Welcome tutorial"));
    helpLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto *helpText = new QLabel(QStringLiteral("Open the first-run tutorial again to quickly learn how presets, transfers, "
                                               "queueing, and SD import work."));
    helpText->setObjectName(QStringLiteral("welcomeTutorialText"));
    helpText->setWordWrap(true);
    helpText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));
    helpLayout->addWidget(helpLabel);
    helpLayout->addWidget(helpText);
    helpLayout->addWidget(m_showTutorial, 0, Qt::AlignLeft);
    layout->addWidget(helpBox);
    layout->addStretch(1);

    connect(m_launchOnStartup, &ToggleTile::changed, this, &AdvancedPanel::launchOnStartupChanged);
    connect(m_startMinimized, &ToggleTile::changed, this, &AdvancedPanel::startMinimizedToTrayChanged);
    connect(m_verifiedCopy, &ToggleTile::changed, this, &AdvancedPanel::verifiedCopyChanged);
    connect(m_rememberSdPreset, &ToggleTile::changed, this, &AdvancedPanel::rememberSdPresetChanged);
    connect(m_autoStart, &ToggleTile::changed, this, &AdvancedPanel::sdAutoStartNextTimeChanged);
    connect(m_importFullCard, &ToggleTile::changed, this, &AdvancedPanel::sdImportFullCardChanged);
    connect(m_forget, &QPushButton::clicked, this, &AdvancedPanel::forgetSdAutomationRequested);
    connect(m_showTutorial, &QPushButton::clicked, this, &AdvancedPanel::showWelcomeTutorialRequested);
}

void AdvancedPanel::setValues(const ShellValues &values)
{
    m_launchOnStartup->setValue(values.launchOnStartup);
    m_startMinimized->setValue(values.startMinimizedToTray);
    m_verifiedCopy->setValue(values.verifiedCopy);
    m_rememberSdPreset->setValue(values.rememberSdPreset);
    m_autoStart->setValue(values.sdAutoStartNextTime);
    m_importFullCard->setValue(values.sdImportFullCard);
    m_rememberedPreset->setText(values.rememberedPresetName.value_or(QStringLiteral("None")));
}

QString AdvancedPanel::rememberedPresetText() const
{
    return m_rememberedPreset->text();
}
