/*
 * Passes the wording for clearing history to ConfirmDialog; nothing here removes any history
 * itself.
 */
#include "gui/queue/clear_history_dialog.h"

ClearHistoryDialog::ClearHistoryDialog(QWidget *parent)
    : ConfirmDialog(tr("Clear history?"), tr("This will remove completed, failed, and cancelled transfers from history."),
                    tr("Clear"), parent)
{
    setObjectName(QStringLiteral("clearHistoryDialog"));
}
