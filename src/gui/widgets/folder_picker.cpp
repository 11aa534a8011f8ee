/*
 * Asks for a folder and remembers where the answer was. pick() calls the function stored in
 * current(), or runs a FolderDialog when none is set, and records a successful answer in
 * lastFolder(). The next FolderDialog reads that through startFolder() in its constructor. Both
 * values are function-local statics, shared by all callers.
 */
#include "gui/widgets/folder_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace FolderPicker {
namespace {

Function &current()
{
    static Function function;
    return function;
}

QString &lastFolder()
{
    static QString folder;
    return folder;
}

std::optional<QString> dialog(QWidget *parent, Purpose purpose)
{
    FolderDialog picker(parent, purpose);
    if (picker.exec() != QDialog::Accepted || picker.chosenFolder().isEmpty())
        return std::nullopt;
    return picker.chosenFolder();
}

} // namespace

std::optional<QString> pick(QWidget *parent, Purpose purpose)
{
    // An empty std::function tests false, so the dialog runs. A replacement is not told the
    // purpose, but its answer is remembered like the dialog's; a cancel leaves the last folder as
    // it was.
    const std::optional<QString> folder = current() ? current()(parent) : dialog(parent, purpose);
    if (folder) {
        // The next picker opens here; a folder still to be made opens at its parent.
        const QFileInfo info(*folder);
        lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    return folder;
}

void setFunction(Function function)
{
    current() = std::move(function);
}

QString startFolder()
{
    // Checked again on each call, since the folder may have gone in the meantime, for instance
    // with an unplugged drive.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString user = qEnvironmentVariable("USER");
    QStringList media;
    // Without a user name these paths would be just the parent folders.
    if (!user.isEmpty())
        media << QStringLiteral("/run/media/") + user << QStringLiteral("/media/") + user;
    media << QStringLiteral("/media");
    for (const QString &folder : std::as_const(media)) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void resetStartFolder()
{
    lastFolder().clear();
}

} // namespace FolderPicker

FolderDialog::FolderDialog(QWidget *parent, FolderPicker::Purpose purpose)
    : QFileDialog(parent)
    , m_purpose(purpose)
{
    setObjectName(QStringLiteral("folderDialog"));
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    // The system dialog cannot be asked to take a folder still to be made,
    // and it would ignore the dark theme.
    setOption(QFileDialog::DontUseNativeDialog);
    setDirectory(FolderPicker::startFolder());
    setWindowTitle(purpose == FolderPicker::Purpose::destination ? tr("Choose destination folder")
                                                                  : tr("Choose source folder"));
}

void FolderDialog::accept()
{
    const QStringList files = selectedFiles();
    // cleanPath() drops a trailing slash; with it, absolutePath() below would return the folder
    // itself instead of its parent.
    const QString folder = files.isEmpty() ? QString() : QDir::cleanPath(files.first());
    const QFileInfo info(folder);
    // With /media/a present, /media/a/new is accepted here, while /media/a/x/new with x missing
    // goes on to the base class.
    if (m_purpose == FolderPicker::Purpose::destination && !folder.isEmpty() && !info.exists()
        && QFileInfo(info.absolutePath()).isDir()) {
        // The base class would refuse a folder that does not exist yet.
        m_chosen = info.absoluteFilePath();
        // Called on QDialog directly to pass over QFileDialog's own check.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    // The base class may refuse and leave the dialog open, so the folder is stored only once the
    // result says accepted.
    if (result() == QDialog::Accepted)
        m_chosen = folder;
}
