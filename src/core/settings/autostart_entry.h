#pragma once

#include <QByteArray>
#include <QString>

// "Launch Tovanel on startup" on Linux desktops: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/tovanel.desktop (default ~/.config), that the
// session starts at sign-in. It runs Tovanel with --startup.
namespace AutostartEntry {

QString path();

// True when the entry exists and the desktop has not switched it off
// (Hidden=true, or X-GNOME-Autostart-enabled=false from a session manager's
// own settings). Reads a small file: cheap enough for the settings panel.
bool isEnabled();

// Writes the entry (atomically) to run `executable` --startup; false when
// the folder or the file cannot be written.
bool write(const QString &executable);
// While the entry is enabled, rewrites it when it runs another program than
// `executable` (one made by an earlier build or from another place); true
// when nothing had to change or the rewrite worked.
bool refresh(const QString &executable);
// Removes the entry; true when none is left.
bool remove();

// The entry's text.
QByteArray content(const QString &executable);
// `argument` as it stands in the Exec key's value: quoted when it holds a
// space or a reserved character (", `, $ and \ escaped inside the quotes),
// "%" doubled, then escaped as the value's string type wants (\ as \\).
QString quoteExecArgument(const QString &argument);

} // namespace AutostartEntry
