#include "gui/queue/clear_history_dialog.h"

#include "gui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClearHistoryDialog::ClearHistoryDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("clearHistoryDialog"));
    setWindowTitle(QStringLiteral("Clear history?"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(Theme::css(Theme::dialogBackground)));

    auto *title = new QLabel(QStringLiteral("Clear history?"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(Theme::fontTitle));
    auto *text = new QLabel(QStringLiteral("This will remove completed, failed, and cancelled transfers from history."), this);
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", "text");
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setProperty("kind", "dangerFilled");
    clear->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(clear);
    layout->addLayout(buttons);
    setFixedWidth(400);
}
