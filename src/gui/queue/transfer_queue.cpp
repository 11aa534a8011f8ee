#include "gui/queue/transfer_queue.h"

#include "core/transfer/transfer_engine.h"
#include "gui/queue/clear_history_dialog.h"
#include "gui/queue/history_header.h"
#include "gui/style/theme.h"
#include "gui/queue/transfer_queue_rules.h"
#include "gui/queue/transfer_queue_tiles.h"
#include "gui/widgets/pill_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *emptyLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: %1; padding: 4px 4px;").arg(Theme::css(Theme::hintText)));
    return label;
}

// A thin full-width line between the two sections.
class DividerLine : public QWidget
{
public:
    explicit DividerLine(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dividerLine"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::border); }
};

// The empty history's centred state: a soft tray glyph above its line.
class CenteredEmptyState : public QWidget
{
public:
    CenteredEmptyState(QLabel *line, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("centeredEmptyState"));
        line->setParent(this);
        line->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 36 + glyphHeight + 10, 0, 36);
        layout->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tray(width() / 2.0 - 18, 36, 36, glyphHeight);
        painter.setPen(QPen(Theme::hintText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Theme::surface);
        painter.drawRoundedRect(tray, 7, 7);
        QPainterPath slot;
        slot.moveTo(tray.left(), tray.center().y() + 2);
        slot.lineTo(tray.left() + 10, tray.center().y() + 2);
        slot.lineTo(tray.left() + 13, tray.center().y() + 6);
        slot.lineTo(tray.right() - 13, tray.center().y() + 6);
        slot.lineTo(tray.right() - 10, tray.center().y() + 2);
        slot.lineTo(tray.right(), tray.center().y() + 2);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(slot);
    }

private:
    static constexpr int glyphHeight = 28;
};

// Moves `widget` to `index` in `layout` unless it is there already, so
// unchanged lists cost no relayout.
void placeAt(QVBoxLayout *layout, QWidget *widget, int index)
{
    if (layout->indexOf(widget) == index)
        return;
    layout->removeWidget(widget);
    layout->insertWidget(index, widget);
}

// Brings the tiles in `layout` in line with `jobs`: a tile per job id, kept
// and updated in place, in the jobs' order; tiles of vanished jobs go.
template<typename Tile, typename MakeTile>
void syncTiles(QHash<QString, Tile *> &tiles, QVBoxLayout *layout, const QList<TransferJob> &jobs, MakeTile makeTile)
{
    QSet<QString> present;
    for (int i = 0; i < jobs.size(); ++i) {
        const TransferJob &job = jobs[i];
        present.insert(job.id);
        Tile *tile = tiles.value(job.id);
        if (!tile) {
            tile = makeTile();
            tiles.insert(job.id, tile);
        }
        tile->setJob(job);
        placeAt(layout, tile, i);
        tile->show();
    }
    for (auto it = tiles.begin(); it != tiles.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        layout->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = tiles.erase(it);
    }
}

} // namespace

TransferQueuePanel::TransferQueuePanel(TransferEngine &engine, QWidget *parent)
    : TransferQueuePanel(TransferQueueBackend::of(engine), parent)
{
    connect(&engine, &TransferEngine::changed, this, &TransferQueuePanel::refresh);
}

TransferQueuePanel::TransferQueuePanel(TransferQueueBackend backend, QWidget *parent)
    : QWidget(parent)
    , m_backend(std::move(backend))
{
    setObjectName(QStringLiteral("transferQueuePanel"));
    m_confirmClear = [](QWidget *parent, std::function<void(bool)> answer) {
        auto *dialog = new ClearHistoryDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) { answer(result == QDialog::Accepted); });
        dialog->open();
    };
    build();
    refresh();
}

void TransferQueuePanel::build()
{
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("queueList"));
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(2, 2, 6, 2);
    list->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Active transfers"), m_list);
    title->setObjectName(QStringLiteral("activeTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    m_activeCount = new PillLabel(QStringLiteral("0"), m_list);
    m_activeCount->setObjectName(QStringLiteral("activeCount"));
    header->addWidget(title);
    header->addWidget(m_activeCount);
    header->addStretch(1);
    list->addLayout(header);

    m_activeLayout = new QVBoxLayout;
    m_activeLayout->setSpacing(10);
    list->addLayout(m_activeLayout);
    m_noActiveLine = emptyLine(QStringLiteral("noActiveLine"), m_list);
    m_noActiveLine->setText(QStringLiteral("No active transfers"));
    list->addWidget(m_noActiveLine);

    list->addWidget(new DividerLine(m_list));

    auto *historyRow = new QHBoxLayout;
    historyRow->setSpacing(8);
    m_historyHeader = new HistoryHeader(m_list);
    m_clearButton = new QPushButton(QStringLiteral("Clear"), m_list);
    m_clearButton->setObjectName(QStringLiteral("clearHistoryButton"));
    m_clearButton->setProperty("kind", "danger");
    m_clearButton->setProperty("size", "small");
    m_clearButton->setCursor(Qt::PointingHandCursor);
    historyRow->addWidget(m_historyHeader, 1);
    historyRow->addWidget(m_clearButton);
    list->addLayout(historyRow);

    m_historySection = new QWidget(m_list);
    m_historySection->setObjectName(QStringLiteral("historySection"));
    auto *section = new QVBoxLayout(m_historySection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);
    m_historyLayout = new QVBoxLayout;
    m_historyLayout->setSpacing(10);
    section->addLayout(m_historyLayout);
    m_noHistoryLine = emptyLine(QStringLiteral("noHistoryLine"), m_historySection);
    m_noHistoryLine->setText(QStringLiteral("No history yet"));
    section->addWidget(m_noHistoryLine);
    list->addWidget(m_historySection);

    m_collapsedLine = emptyLine(QStringLiteral("collapsedHistoryLine"), m_list);
    list->addWidget(m_collapsedLine);
    m_centeredLine = emptyLine(QStringLiteral("centeredHistoryLine"), nullptr);
    m_centeredEmptyState = new CenteredEmptyState(m_centeredLine, m_list);
    list->addWidget(m_centeredEmptyState);
    list->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("queueScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(m_historyHeader, &HistoryHeader::clicked, this, &TransferQueuePanel::toggleHistory);
    connect(m_clearButton, &QPushButton::clicked, this, &TransferQueuePanel::confirmClearHistory);
}

void TransferQueuePanel::setScrollsByItself(bool scrolls)
{
    if (scrolls == m_scrolls)
        return;
    m_scrolls = scrolls;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

void TransferQueuePanel::setConfirmClear(ConfirmClear confirm)
{
    m_confirmClear = std::move(confirm);
}

QSize TransferQueuePanel::sizeHint() const
{
    return m_list->sizeHint();
}

QSize TransferQueuePanel::minimumSizeHint() const
{
    if (m_scrolls)
        return {0, 0};
    return {0, m_list->minimumSizeHint().height()};
}

void TransferQueuePanel::refresh()
{
    const QList<TransferJob> jobs = m_backend.jobs ? m_backend.jobs() : QList<TransferJob>{};
    const QList<TransferJob> active = TransferQueueRules::activeJobs(jobs);
    const QList<TransferJob> history = TransferQueueRules::historyJobs(jobs);

    syncActiveTiles(active);
    syncHistoryTiles(history);

    m_activeCount->setText(QString::number(active.size()));
    m_noActiveLine->setVisible(active.isEmpty());
    m_historyHeader->setCount(history.size());
    m_historyHeader->setExpanded(m_showHistory);
    m_clearButton->setVisible(m_showHistory && !history.isEmpty());
    m_historySection->setVisible(m_showHistory);
    m_noHistoryLine->setVisible(history.isEmpty());

    const QString collapsed = TransferQueueRules::collapsedHistoryLine(history.size());
    m_collapsedLine->setText(collapsed);
    m_centeredLine->setText(collapsed);
    m_collapsedLine->setVisible(!m_showHistory && !active.isEmpty());
    m_centeredEmptyState->setVisible(!m_showHistory && active.isEmpty());
    updateGeometry();
}

void TransferQueuePanel::syncActiveTiles(const QList<TransferJob> &jobs)
{
    syncTiles(m_activeTiles, m_activeLayout, jobs, [this] { return new ActiveTile(m_backend, m_list); });
}

void TransferQueuePanel::syncHistoryTiles(const QList<TransferJob> &jobs)
{
    syncTiles(m_historyTiles, m_historyLayout, jobs, [this] { return new HistoryTile(m_historySection); });
}

void TransferQueuePanel::toggleHistory()
{
    m_showHistory = !m_showHistory;
    refresh();
    emit historyToggled(m_showHistory);
}

void TransferQueuePanel::confirmClearHistory()
{
    QPointer<TransferQueuePanel> self(this);
    m_confirmClear(window(), [self](bool clear) {
        if (clear && self && self->m_backend.clearHistory)
            self->m_backend.clearHistory();
    });
}
