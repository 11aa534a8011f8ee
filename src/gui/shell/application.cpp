#include "gui/shell/application.h"

Application::Application(const QString &displayName, bool launchedAtStartup)
    : m_window(m_presetStore, m_engine, launchedAtStartup)
{
    m_window.setWindowTitle(displayName);
}

void Application::showWindow()
{
    m_window.setWindowState(m_window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    m_window.setFocus(Qt::ActiveWindowFocusReason);
}
