#pragma once

#include "gui/widgets/confirm_dialog.h"

// "Clear history?": accepted by "Clear", rejected by "Cancel" (the default)
// or dismissal.
class ClearHistoryDialog : public ConfirmDialog
{
    Q_OBJECT

public:
    explicit ClearHistoryDialog(QWidget *parent = nullptr);
};
