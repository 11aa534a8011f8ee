#include "gui/widgets/folder_picker.h"

#include <QFileDialog>

namespace FolderPicker {
namespace {

std::optional<QString> systemDialog(QWidget *parent)
{
    const QString folder = QFileDialog::getExistingDirectory(parent);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

Function &current()
{
    static Function function;
    return function;
}

} // namespace

std::optional<QString> pick(QWidget *parent)
{
    return current() ? current()(parent) : systemDialog(parent);
}

void setFunction(Function function)
{
    current() = std::move(function);
}

} // namespace FolderPicker
