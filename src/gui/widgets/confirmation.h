#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one way the screens ask before work could be lost. By default a
// ConfirmDialog whose default answer (Enter, Escape, the first button) keeps
// the work; tests replace it to answer and to see what was asked.
namespace Confirmation {

struct Question
{
    QString title;
    QString text;
    QString confirmText; // the button that goes ahead
    QString keepText;    // the button that keeps the work; "Cancel" when empty
    bool destructive = true; // the confirm button is drawn red
};

// True when the user chose to go ahead.
using Function = std::function<bool(QWidget *parent, const Question &question)>;

bool ask(QWidget *parent, const Question &question);

// Replaces the question; an empty function restores the dialog.
void setFunction(Function function);

} // namespace Confirmation
