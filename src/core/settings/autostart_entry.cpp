#include "core/settings/autostart_entry.h"

#include "core/io/app_paths.h"
#include "core/io/file_writer.h"

#include <QDir>
#include <QFile>

namespace AutostartEntry {

namespace {

QString configHome()
{
    // The XDG base directory rules: a relative XDG_CONFIG_HOME is ignored.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configured))
        return configured;
    const QString home = qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME") : QDir::currentPath();
    return AppPaths::joinPath(home, QStringLiteral(".config"));
}

// The value of `key` in the [Desktop Entry] group; empty when absent.
QByteArray entryValue(const QByteArray &text, const QByteArray &key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

QString path()
{
    return AppPaths::joinPath(configHome(), QStringLiteral("autostart/tovanel.desktop"));
}

bool isEnabled()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(64 * 1024);
    return entryValue(text, "Hidden") != "true" && entryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

bool write(const QString &executable)
{
    return FileWriter::writeNow(path(), content(executable)).ok;
}

bool refresh(const QString &executable)
{
    if (!isEnabled())
        return true;
    QFile file(path());
    if (file.open(QIODevice::ReadOnly) && file.read(64 * 1024) == content(executable))
        return true;
    return write(executable);
}

bool remove()
{
    QFile file(path());
    return !file.exists() || file.remove();
}

QByteArray content(const QString &executable)
{
    const QString exec = quoteExecArgument(executable) + QStringLiteral(" --startup");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tovanel\n"
                          "Comment=Watch for camera cards after signing in\n"
                          "Exec=%1\n"
                          "Icon=org.tovanel.Tovanel\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    const bool needsQuotes = argument.isEmpty()
                             || std::any_of(argument.cbegin(), argument.cend(),
                                            [](QChar c) { return reserved.contains(c); });
    // "%" starts a field code wherever it stands, so it is always doubled.
    QString quoted = argument;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (needsQuotes) {
        QString inQuotes;
        for (QChar c : quoted) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                inQuotes.append(QLatin1Char('\\'));
            inQuotes.append(c);
        }
        quoted = QLatin1Char('"') + inQuotes + QLatin1Char('"');
    }
    // The key's value is a string first, whose own escapes are undone before
    // the quoting above is read.
    QString value;
    for (QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

} // namespace AutostartEntry
