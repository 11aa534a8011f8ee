#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The one way the screens ask the user for a folder. By default the system's
// folder dialog, opened without a title or starting folder; tests replace it
// to answer with a path or a cancel (std::nullopt).
namespace FolderPicker {

using Function = std::function<std::optional<QString>(QWidget *parent)>;

std::optional<QString> pick(QWidget *parent);

// Replaces the picker; an empty function restores the system dialog.
void setFunction(Function function);

} // namespace FolderPicker
