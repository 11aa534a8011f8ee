#pragma once

#include "gui/widgets/rounded_dialog.h"

class QPushButton;

// A question with two answers: "Cancel" and a red button that does the
// irreversible thing. Cancel is the default, so Enter never destroys by
// accident; the red button accepts, Cancel and Escape reject.
class ConfirmDialog : public RoundedDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &text, const QString &confirmText, QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
