#pragma once

#include "gui/queue/history_row_actions.h"

#include <QListView>
#include <QMenu>
#include <QPointer>

#include <functional>

class HistoryRowDelegate;
class JobListModel;

// The history's rows, painted by HistoryRowDelegate. As tall as all its rows
// (the panel around it scrolls), so it never scrolls by itself. With the
// keyboard: up and down move between rows, Enter, Space or the menu key open
// the row's actions, Delete removes the row from the history.
class HistoryList : public QListView
{
    Q_OBJECT

public:
    HistoryList(JobListModel &model, QWidget *parent = nullptr);

    HistoryRowDelegate *rowDelegate() const { return m_delegate; }
    // What rows of card imports offer; see HistoryRowDelegate.
    void setCardStateOf(std::function<HistoryCardState(const TransferJob &)> stateOf);
    // The open actions menu, if any.
    QMenu *actionsMenu() const { return m_menu; }
    // Opens the actions menu of `row` below `anchor` (viewport coordinates).
    void openActions(int row, const QRect &anchor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void actionRequested(HistoryRowActions::Action action, const QString &jobId);
    // The keyboard moved to a row; the host scrolls it into view.
    void rowFocused(const QRect &rectInList);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void updateHeight();

    JobListModel &m_model;
    HistoryRowDelegate *m_delegate;
    QPointer<QMenu> m_menu;
    int m_contentHeight = 0;
};
