/*
 * Routes each question to a replacement function if one is set, otherwise to a ConfirmDialog that
 * blocks until it is answered.
 */
#include "gui/widgets/confirmation.h"

#include "gui/widgets/confirm_dialog.h"

#include <QPushButton>

namespace Confirmation {

namespace {

Function &replacement()
{
    static Function function;
    return function;
}

bool askWithDialog(QWidget *parent, const Question &question)
{
    ConfirmDialog dialog(question.title, question.text, question.confirmText, parent);
    if (!question.keepText.isEmpty())
        dialog.cancelButton()->setText(question.keepText);
    // An invalid QVariant removes the property, so the button falls back to the plain violet look.
    // Done before exec(), since Qt doesn't re-evaluate property selectors by itself after
    // polishing.
    if (!question.destructive)
        dialog.confirmButton()->setProperty("kind", QVariant());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

bool ask(QWidget *parent, const Question &question)
{
    return replacement() ? replacement()(parent, question) : askWithDialog(parent, question);
}

void setFunction(Function function)
{
    replacement() = std::move(function);
}

} // namespace Confirmation
