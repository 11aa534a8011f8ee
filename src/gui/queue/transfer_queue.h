#pragma once

#include "gui/queue/transfer_queue_backend.h"

#include <QHash>
#include <QWidget>

#include <functional>

class ActiveTile;
class HistoryHeader;
class HistoryTile;
class PillLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The home screen's list of active transfers with their controls and the
// history of finished ones. Follows the engine through changed(); tiles are
// kept by job id and updated in place, so a running copy never rebuilds them.
class TransferQueuePanel : public QWidget
{
    Q_OBJECT

public:
    explicit TransferQueuePanel(TransferEngine &engine, QWidget *parent = nullptr);
    // For tests: a backend of their own; call refresh() after changing it.
    explicit TransferQueuePanel(TransferQueueBackend backend, QWidget *parent = nullptr);

    // Bounded hosts let the list scroll by itself; an unbounded host (a
    // scrolling page) gets the full height of the content instead.
    void setScrollsByItself(bool scrolls);
    bool scrollsByItself() const { return m_scrolls; }

    bool showHistory() const { return m_showHistory; }

    // How "Clear" asks; answers asynchronously through `answer`. The default
    // opens the "Clear history?" dialog.
    using ConfirmClear = std::function<void(QWidget *parent, std::function<void(bool)> answer)>;
    void setConfirmClear(ConfirmClear confirm);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Reads the job list once and brings every section up to date.
    void refresh();

signals:
    // After every tap on the history header, with the new state.
    void historyToggled(bool open);

private:
    void build();
    void toggleHistory();
    void confirmClearHistory();
    void syncActiveTiles(const QList<TransferJob> &jobs);
    void syncHistoryTiles(const QList<TransferJob> &jobs);

    TransferQueueBackend m_backend;
    ConfirmClear m_confirmClear;
    bool m_showHistory = false;
    bool m_scrolls = true;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    PillLabel *m_activeCount = nullptr;
    QVBoxLayout *m_activeLayout = nullptr;
    QLabel *m_noActiveLine = nullptr;
    HistoryHeader *m_historyHeader = nullptr;
    QPushButton *m_clearButton = nullptr;
    QWidget *m_historySection = nullptr;
    QVBoxLayout *m_historyLayout = nullptr;
    QLabel *m_noHistoryLine = nullptr;
    QLabel *m_collapsedLine = nullptr;
    QWidget *m_centeredEmptyState = nullptr;
    QLabel *m_centeredLine = nullptr;
    QHash<QString, ActiveTile *> m_activeTiles;
    QHash<QString, HistoryTile *> m_historyTiles;
};
