#pragma once

#include "core/transfer/transfer_job.h"

#include <QFrame>

class ElidedLabel;
class PillLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class StatusIcon;
struct TransferQueueBackend;

// The rounded frame every queue tile sits in; lighter under the pointer.
class TileShell : public QFrame
{
    Q_OBJECT

public:
    explicit TileShell(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

// One running, queued or paused job: source, destination, progress, file
// count, percentage and its buttons. Updated in place as the job changes.
class ActiveTile : public TileShell
{
    Q_OBJECT

public:
    ActiveTile(const TransferQueueBackend &backend, QWidget *parent = nullptr);

    void setJob(const TransferJob &job);
    QString jobId() const { return m_id; }

private:
    void runAction();

    const TransferQueueBackend &m_backend;
    QString m_id;
    TransferStatus m_status = TransferStatus::queued;
    ElidedLabel *m_source;
    PillLabel *m_chip;
    ElidedLabel *m_destination;
    QProgressBar *m_progress;
    ElidedLabel *m_files;
    QLabel *m_percent;
    QPushButton *m_actionButton;
    QPushButton *m_cancelButton;
};

// One finished job: status icon, source, status text, file count and, for a
// failed job with a message, the error in red.
class HistoryTile : public TileShell
{
    Q_OBJECT

public:
    explicit HistoryTile(QWidget *parent = nullptr);

    void setJob(const TransferJob &job);
    QString jobId() const { return m_id; }

private:
    QString m_id;
    StatusIcon *m_icon;
    ElidedLabel *m_source;
    QLabel *m_statusText;
    ElidedLabel *m_processed;
    QWidget *m_errorRow;
    ElidedLabel *m_error;
};
