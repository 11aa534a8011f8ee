#pragma once

#include <QWidget>

class AcrylicBackground;
class BackdropSource;
class QScrollArea;
class QToolButton;

// The overlay at the window's right edge while the settings are open: a
// frosted panel with the "Settings" header, a close button and a scrolling
// content widget.
class SettingsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPanel(QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void setBackdropSource(const BackdropSource *source);
    AcrylicBackground *acrylic() const { return m_acrylic; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AcrylicBackground *m_acrylic;
    QScrollArea *m_scroll;
    QToolButton *m_close;
    QWidget *m_content = nullptr;
};
