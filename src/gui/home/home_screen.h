#pragma once

#include "gui/home/shell_values.h"
#include "gui/style/acrylic_background.h"

#include <QWidget>

#include <memory>

class CenteredCard;
class PresetStore;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SettingsPanel;
class TransferCard;
class TransferEngine;
class TransferQueuePanel;

// The window's content: the backdrop, the transfer card and the queue panel
// in a compact (one scrolling column) or wide layout, and the settings panel
// over them while it is open.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    HomeScreen(PresetStore &presetStore, TransferEngine &engine, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The shell's values; the screen redraws what they change.
    void setValues(const ShellValues &values);
    const ShellValues &values() const { return m_values; }

    // Puts the settings content (the advanced panel) into the settings panel.
    void setSettingsContent(QWidget *content);

    bool isCompactLayout() const { return m_compact; }
    bool historyOpen() const { return m_historyOpen; }
    // Where the wide layout put the card's and the queue's areas.
    QRect cardArea() const;
    QRect queueArea() const;

    TransferCard *transferCard() const { return m_card; }
    TransferQueuePanel *queuePanel() const { return m_queue; }
    SettingsPanel *settingsPanel() const { return m_settingsPanel; }
    CenteredCard *centeredCard() const { return m_centeredCard; }
    AcrylicBackground *queueAcrylic() const { return m_queueAcrylic; }

signals:
    void toggleAdvancedRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onHistoryToggled(bool open);
    void relayout();
    void placeWide(const QRect &content);
    void placeCompact(const QRect &content);
    void refreshBackdrop();
    void refreshSettingsBackdrop();

    ShellValues m_values;
    bool m_compact = false;
    bool m_historyOpen = false;
    std::unique_ptr<StoredBackdrop> m_backdrop;
    std::unique_ptr<StoredBackdrop> m_settingsBackdrop;

    TransferCard *m_card;
    TransferQueuePanel *m_queue;
    CenteredCard *m_centeredCard;
    AcrylicBackground *m_queueAcrylic;
    QWidget *m_content;            // the content area
    QScrollArea *m_compactScroll;  // the compact layout's column
    QWidget *m_compactColumn;
    SettingsPanel *m_settingsPanel;
    QTimer *m_settingsBackdropTimer;
};
