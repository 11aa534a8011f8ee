/*
 * Builds a modal-style question from a title, a wrapped text and two buttons, and leaves the
 * answer to QDialog's accept and reject. All the work is in the constructor; callers may still
 * adjust the buttons through the accessors before showing the dialog, as Confirmation does.
 */
#include "gui/widgets/confirm_dialog.h"

#include "gui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &confirmText, QWidget *parent)
    : RoundedDialog(parent)
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_confirm(new QPushButton(confirmText, this))
{
    setWindowTitle(title);
    QLabel *heading = makeTitle(title, this);
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));

    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("kind", "outlined");
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setProperty("kind", "dangerFilled");
    m_confirm->setCursor(Qt::PointingHandCursor);
    // Otherwise the button would become the default as soon as it got the focus, and Enter would
    // confirm. Now Enter goes to Cancel even then.
    m_confirm->setAutoDefault(false);
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 22);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    setFixedWidth(420);
    // With the focus here at the start, Space answers Cancel too, not just Enter.
    m_cancel->setFocus();
}
