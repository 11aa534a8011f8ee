#pragma once

#include "gui/home/shell_values.h"

#include <QWidget>

class QLabel;
class QPushButton;
class ToggleTile;

// The settings panel's content: the application-level switches with their
// sentences, the remembered SD preset and the way back to the welcome
// tutorial. Holds no state: it shows the shell's values and reports every
// user action for the shell to apply.
class AdvancedPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AdvancedPanel(QWidget *parent = nullptr);

    void setValues(const ShellValues &values);

    ToggleTile *launchOnStartupTile() const { return m_launchOnStartup; }
    ToggleTile *startMinimizedTile() const { return m_startMinimized; }
    ToggleTile *verifiedCopyTile() const { return m_verifiedCopy; }
    ToggleTile *rememberSdPresetTile() const { return m_rememberSdPreset; }
    ToggleTile *autoStartTile() const { return m_autoStart; }
    ToggleTile *importFullCardTile() const { return m_importFullCard; }
    QString rememberedPresetText() const;

signals:
    void launchOnStartupChanged(bool on);
    void startMinimizedToTrayChanged(bool on);
    void verifiedCopyChanged(bool on);
    void rememberSdPresetChanged(bool on);
    void sdAutoStartNextTimeChanged(bool on);
    void sdImportFullCardChanged(bool on);
    void forgetSdAutomationRequested();
    void showWelcomeTutorialRequested();

private:
    ToggleTile *m_launchOnStartup;
    ToggleTile *m_startMinimized;
    ToggleTile *m_verifiedCopy;
    ToggleTile *m_rememberSdPreset;
    ToggleTile *m_autoStart;
    ToggleTile *m_importFullCard;
    QLabel *m_rememberedPreset;
    QPushButton *m_forget;
    QPushButton *m_showTutorial;
};
