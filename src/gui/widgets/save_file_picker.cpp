/*
 * Asks where to save a file, through the function stored in current() or, when that is empty,
 * through a Qt save dialog. The stored function is one static shared by all callers, so a
 * replacement stays in force until setFunction() is called again.
 */
#include "gui/widgets/save_file_picker.h"

#include <QFileDialog>
#include <QFileInfo>

namespace SaveFilePicker {
namespace {

Function &current()
{
    static Function function;
    return function;
}

std::optional<QString> dialog(QWidget *parent, const QString &suggestedPath, const QString &filter)
{
    QFileDialog picker(parent);
    picker.setObjectName(QStringLiteral("saveFileDialog"));
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setFileMode(QFileDialog::AnyFile);
    // The system dialog would ignore the dark theme.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setNameFilter(filter);
    // Added to a name typed without an extension: a suggestion of report.pdf turns "notes" into
    // notes.pdf.
    picker.setDefaultSuffix(QFileInfo(suggestedPath).suffix());
    picker.selectFile(suggestedPath);
    picker.setWindowTitle(QFileDialog::tr("Save As"));
    // A cancel and an empty selection look the same to the caller.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return std::nullopt;
    return picker.selectedFiles().first();
}

} // namespace

std::optional<QString> pick(QWidget *parent, const QString &suggestedPath, const QString &filter)
{
    return current() ? current()(parent, suggestedPath, filter) : dialog(parent, suggestedPath, filter);
}

void setFunction(Function function)
{
    current() = std::move(function);
}

} // namespace SaveFilePicker
