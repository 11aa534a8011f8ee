#pragma once

#include "core/transfer/transfer_job.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TransferEngine;

// Tovanel's icon in the desktop's tray, where the desktop has one: its
// tooltip follows the active job, its menu shows the window, pauses or
// resumes every job and quits. Where there is no tray the icon is never
// shown, and the menu's actions still work for whoever calls them.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(TransferEngine &engine, QObject *parent = nullptr);
    ~TrayIcon() override;

    // The desktop has a tray now.
    static bool isTrayAvailable();
    // Shows the icon where there is a tray; true when it is shown.
    bool showIfAvailable();
    bool isShown() const;

    // "Tovanel — Copying DCIM: 45 %" and what waits behind it.
    static QString tooltipFor(const QList<TransferJob> &jobs);
    // Closing the window while a job is active keeps Tovanel running in the
    // tray, when it shows an icon; otherwise closing quits.
    static bool closeKeepsRunning(bool trayShown, const QList<TransferJob> &jobs);
    bool closeKeepsRunning() const;

    // The tray's own message; false when the icon is not shown.
    bool showMessage(const QString &summary, const QString &body, bool urgent);
    // Says once per run that the window closed but Tovanel goes on.
    void tellStillRunningOnce();

    QMenu *menu() const { return m_menu; }
    QAction *showAction() const { return m_show; }
    QAction *pauseAllAction() const { return m_pauseAll; }
    QAction *resumeAllAction() const { return m_resumeAll; }
    QAction *quitAction() const { return m_quit; }
    QString toolTip() const { return m_toolTip; }

signals:
    void showWindowRequested();
    void quitRequested();

private:
    void refresh();
    void pauseAll();
    void resumeAll();

    TransferEngine &m_engine;
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QAction *m_show;
    QAction *m_pauseAll;
    QAction *m_resumeAll;
    QAction *m_quit;
    QString m_toolTip;
    bool m_toldStillRunning = false;
};
