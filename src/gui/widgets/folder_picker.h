#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The one way the screens ask the user for a folder. By default a folder
// dialog that opens where the last pick was made (at first in the removable
// media folder); tests replace it to answer with a path or a cancel
// (std::nullopt).
namespace FolderPicker {

// A destination may name a folder that does not exist yet: the copy
// creates it. A source must exist.
enum class Purpose { source, destination };

using Function = std::function<std::optional<QString>(QWidget *parent)>;

std::optional<QString> pick(QWidget *parent, Purpose purpose = Purpose::source);

// Replaces the picker; an empty function restores the dialog.
void setFunction(Function function);

// Where the dialog opens: the folder of the last pick, else the first
// removable media folder that exists (/run/media/$USER, /media/$USER,
// /media), else the home folder.
QString startFolder();
// Forgets the last pick (tests).
void resetStartFolder();

} // namespace FolderPicker

// The folder dialog behind FolderPicker. For a destination it also accepts
// a path that does not exist yet, as long as its parent does.
class FolderDialog : public QFileDialog
{
    Q_OBJECT

public:
    FolderDialog(QWidget *parent, FolderPicker::Purpose purpose);

    // The accepted folder; empty until accepted.
    QString chosenFolder() const { return m_chosen; }

public slots:
    void accept() override;

private:
    FolderPicker::Purpose m_purpose;
    QString m_chosen;
};
