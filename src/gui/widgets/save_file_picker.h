#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The one way the screens ask where to save a file: a save dialog that
// proposes `suggestedPath`, in the app's look. Tests replace it to answer
// with a path or a cancel (std::nullopt), as with FolderPicker.
namespace SaveFilePicker {

// `filter` as Qt's file dialogs take it, e.g. "PDF documents (*.pdf)".
using Function = std::function<std::optional<QString>(QWidget *parent, const QString &suggestedPath,
                                                      const QString &filter)>;

std::optional<QString> pick(QWidget *parent, const QString &suggestedPath, const QString &filter);

// Replaces the dialog; an empty function restores it.
void setFunction(Function function);

} // namespace SaveFilePicker
