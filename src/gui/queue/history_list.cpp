/*
 * Shows history jobs at full height and turns clicks and keys on them into action requests. Button
 * clicks are found by the delegate and arrive here as signals: Retry and Eject are passed on as
 * actionRequested(), while the more button, a context click and the menu keys lead to
 * openActions(), whose entries emit the same signal. Nothing here changes a job; the receiver acts
 * on the job id. Model changes lead to updateHeight(), which keeps the fixed height equal to the
 * sum of the row heights.
 */
#include "gui/queue/history_list.h"

#include "gui/queue/history_row_delegate.h"
#include "gui/queue/job_list_model.h"
#include "gui/style/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

HistoryList::HistoryList(JobListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new HistoryRowDelegate(this))
{
    setObjectName(QStringLiteral("historyList"));
    setModel(&model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::TabFocus);
    // The delegate needs mouse moves with no button held to follow which button is hovered.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&model, &QAbstractItemModel::rowsInserted, this, &HistoryList::updateHeight);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &HistoryList::updateHeight);
    // Changed data can add or remove a job's error or note lines, so it can alter the height too.
    connect(&model, &QAbstractItemModel::dataChanged, this, &HistoryList::updateHeight);
    connect(&model, &QAbstractItemModel::modelReset, this, &HistoryList::updateHeight);
    connect(m_delegate, &HistoryRowDelegate::retryClicked, this, [this](const QModelIndex &index) {
        emit actionRequested(HistoryRowActions::Action::retry, index.data(JobListModel::IdRole).toString());
    });
    connect(m_delegate, &HistoryRowDelegate::ejectClicked, this, [this](const QModelIndex &index) {
        emit actionRequested(HistoryRowActions::Action::ejectCard, index.data(JobListModel::IdRole).toString());
    });
    connect(m_delegate, &HistoryRowDelegate::moreClicked, this,
            [this](const QModelIndex &index, const QRect &anchor) { openActions(index.row(), anchor); });
    updateHeight();
}

void HistoryList::setCardStateOf(std::function<HistoryCardState(const TransferJob &)> stateOf)
{
    m_delegate->setCardStateOf(std::move(stateOf));
    viewport()->update();
}

void HistoryList::updateHeight()
{
    int height = 0;
    for (const TransferJob &job : m_model.jobs())
        height += HistoryRowDelegate::rowHeight(job);
    // A change that leaves the total as it was stops here and spares the surrounding layout a new
    // pass.
    if (height == m_contentHeight)
        return;
    m_contentHeight = height;
    setFixedHeight(height);
    updateGeometry();
}

QSize HistoryList::sizeHint() const
{
    return {0, m_contentHeight};
}

QSize HistoryList::minimumSizeHint() const
{
    return {0, m_contentHeight};
}

void HistoryList::openActions(int row, const QRect &anchor)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    // The old menu deletes itself once closed, so it needs no further cleaning up.
    if (m_menu)
        m_menu->close();
    // A copy, and its id is captured by value below, so the menu still names the right job if rows
    // move while it is open.
    const TransferJob job = m_model.jobAt(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("historyActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const HistoryRowActions::Entry &entry : HistoryRowActions::forJob(job, m_delegate->cardStateOf(job))) {
        QAction *action = menu->addAction(Icons::icon(entry.icon, Theme::text, 16), entry.text);
        action->setData(int(entry.action));
        connect(action, &QAction::triggered, this, [this, kind = entry.action, id = job.id] {
            emit actionRequested(kind, id);
        });
    }
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(anchor.bottomLeft() + QPoint(0, 4)));
}

void HistoryList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Menu: {
            // No card state is needed here, as the more button sits rightmost whatever else the
            // row offers.
            const QRect more = HistoryRowDelegate::buttonRect(visualRect(current), m_model.jobAt(current.row()),
                                                              HistoryRowDelegate::Button::more);
            openActions(current.row(), more);
            return;
        }
        case Qt::Key_Delete:
            emit actionRequested(HistoryRowActions::Action::remove, m_model.jobAt(current.row()).id);
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void HistoryList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    // A one pixel anchor at the pointer stands in for the button, so the menu opens just below the
    // click.
    openActions(index.row(), QRect(viewport()->mapFrom(this, event->pos()), QSize(1, 1)));
}

void HistoryList::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Tab lands on a row, so the focus ring is visible at once.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
}

void HistoryList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // Without focus the current row can still change, as in contextMenuEvent(), and that must not
    // scroll the host. The rectangle is moved from viewport to list coordinates.
    if (current.isValid() && hasFocus())
        emit rowFocused(visualRect(current).translated(viewport()->pos()));
}
