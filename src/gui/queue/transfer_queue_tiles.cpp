#include "gui/queue/transfer_queue_tiles.h"

#include "gui/widgets/elided_label.h"
#include "gui/queue/status_icon.h"
#include "gui/style/theme.h"
#include "gui/queue/transfer_queue_backend.h"
#include "gui/queue/transfer_queue_rules.h"
#include "gui/widgets/pill_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int progressSteps = 1000;

QPushButton *smallButton(const QString &text, const char *kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("kind", kind);
    button->setProperty("size", "small");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}

TileShell::TileShell(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TileShell::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void TileShell::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void TileShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_hovered ? QColor(255, 255, 255, 46) : Theme::border, 1));
    painter.setBrush(m_hovered ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 11));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusTile, Theme::radiusTile);
}

ActiveTile::ActiveTile(const TransferQueueBackend &backend, QWidget *parent)
    : TileShell(parent)
    , m_backend(backend)
    , m_source(new ElidedLabel({}, this))
    , m_chip(new PillLabel({}, this))
    , m_destination(new ElidedLabel({}, this))
    , m_progress(new QProgressBar(this))
    , m_files(new ElidedLabel({}, this))
    , m_percent(new QLabel(this))
    , m_actionButton(smallButton({}, "outlined", this))
    , m_cancelButton(smallButton(QStringLiteral("Cancel"), "danger", this))
{
    setObjectName(QStringLiteral("activeTile"));
    m_source->setObjectName(QStringLiteral("sourceLabel"));
    m_source->setFontStyle(Theme::fontBody, QFont::DemiBold);
    m_chip->setObjectName(QStringLiteral("statusChip"));
    m_destination->setObjectName(QStringLiteral("destinationLabel"));
    m_destination->setFontStyle(Theme::fontSecondary);
    m_destination->setColor(Theme::hintText);
    m_progress->setObjectName(QStringLiteral("jobProgress"));
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_files->setObjectName(QStringLiteral("filesLabel"));
    m_files->setFontStyle(Theme::fontSecondary);
    m_files->setColor(Theme::secondaryText);
    m_percent->setObjectName(QStringLiteral("percentLabel"));
    m_percent->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(Theme::fontSecondary + 1));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_actionButton->setObjectName(QStringLiteral("jobActionButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_source, 1);
    top->addWidget(m_chip, 0, Qt::AlignVCenter);
    layout->addLayout(top);
    layout->addWidget(m_destination);
    layout->addSpacing(4);
    layout->addWidget(m_progress);
    auto *figures = new QHBoxLayout;
    figures->addWidget(m_files, 1);
    figures->addWidget(m_percent);
    layout->addLayout(figures);
    layout->addSpacing(2);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_actionButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_actionButton, &QPushButton::clicked, this, &ActiveTile::runAction);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_backend.cancelJob(m_id); });
}

void ActiveTile::setJob(const TransferJob &job)
{
    m_id = job.id;
    m_status = job.status;
    m_source->setText(job.source);
    m_destination->setText(job.destination);
    const auto chip = TransferQueueRules::activeChip(job.status);
    m_chip->setText(chip.text);
    if (m_chip->color() != chip.color)
        m_chip->setColor(chip.color);
    const int value = qBound(0, qRound(job.progress * progressSteps), progressSteps);
    if (m_progress->value() != value)
        m_progress->setValue(value);
    const QString statusName = transferStatusName(job.status);
    if (m_progress->property("status").toString() != statusName) {
        m_progress->setProperty("status", statusName);
        m_progress->style()->unpolish(m_progress);
        m_progress->style()->polish(m_progress);
    }
    m_files->setText(TransferQueueRules::filesText(job));
    m_percent->setText(TransferQueueRules::percentText(job.progress));

    QString action;
    if (job.status == TransferStatus::running)
        action = QStringLiteral("Pause");
    else if (job.status == TransferStatus::paused)
        action = QStringLiteral("Resume");
    else if (job.status == TransferStatus::queued)
        action = QStringLiteral("Start");
    if (m_actionButton->text() != action)
        m_actionButton->setText(action);
    m_actionButton->setVisible(!action.isEmpty());
}

void ActiveTile::runAction()
{
    switch (m_status) {
    case TransferStatus::running:
        m_backend.pauseJob(m_id);
        break;
    case TransferStatus::paused:
        m_backend.resumeJob(m_id);
        break;
    case TransferStatus::queued:
        m_backend.startJob(m_id);
        break;
    default:
        break;
    }
}

HistoryTile::HistoryTile(QWidget *parent)
    : TileShell(parent)
    , m_icon(new StatusIcon(26, this))
    , m_source(new ElidedLabel({}, this))
    , m_statusText(new QLabel(this))
    , m_processed(new ElidedLabel({}, this))
    , m_errorRow(new QWidget(this))
    , m_error(new ElidedLabel({}, m_errorRow))
{
    setObjectName(QStringLiteral("historyTile"));
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    m_source->setObjectName(QStringLiteral("sourceLabel"));
    m_source->setFontStyle(Theme::fontBody, QFont::DemiBold);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setStyleSheet(
        QStringLiteral("font-size: %1px; color: %2;").arg(Theme::fontSecondary).arg(Theme::css(Theme::secondaryText)));
    m_statusText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_processed->setObjectName(QStringLiteral("processedLabel"));
    m_processed->setFontStyle(Theme::fontSecondary);
    m_processed->setColor(Theme::hintText);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setFontStyle(Theme::fontSecondary);
    m_error->setColor(Theme::red);
    m_error->setMaxLines(2);

    auto *errorIcon = new StatusIcon(13, m_errorRow);
    errorIcon->setIcon(TransferQueueRules::HistoryIcon::exclamation, Theme::red);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 2, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_error, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_source, 1);
    top->addWidget(m_statusText);
    text->addLayout(top);
    text->addWidget(m_processed);
    text->addWidget(m_errorRow);
    layout->addLayout(text, 1);
}

void HistoryTile::setJob(const TransferJob &job)
{
    m_id = job.id;
    const auto look = TransferQueueRules::historyLook(job.status);
    m_icon->setIcon(TransferQueueRules::historyIcon(job.status), look.color);
    m_source->setText(job.source);
    m_statusText->setText(look.text);
    m_processed->setText(TransferQueueRules::processedText(job));
    const bool showError = TransferQueueRules::showsErrorRow(job);
    m_error->setText(showError ? job.errorMessage : QString());
    m_errorRow->setVisible(showError);
}
