/*
 * Converts between text and the raw bytes of a path, and splits or joins paths by looking for "/"
 * alone, without asking the file system.
 */
#include "core/io/fs_path.h"

#include <QFile>

FsPath FsPath::fromText(const QString &text)
{
    return FsPath(QFile::encodeName(text));
}

QString FsPath::toDisplay() const
{
    return QFile::decodeName(m_bytes);
}

FsPath FsPath::operator/(const QByteArray &name) const
{
    // One allocation: paths are joined for every file of a run.
    QByteArray joined;
    joined.reserve(m_bytes.size() + 1 + name.size());
    joined.append(m_bytes);
    if (!joined.endsWith('/'))
        joined.append('/');
    joined.append(name);
    return FsPath(std::move(joined));
}

QByteArray FsPath::name() const
{
    const qsizetype slash = m_bytes.lastIndexOf('/');
    return slash < 0 ? m_bytes : m_bytes.mid(slash + 1);
}

FsPath FsPath::parent() const
{
    const qsizetype slash = m_bytes.lastIndexOf('/');
    if (slash < 0)
        return {};
    // Cutting at slash 0 would leave nothing, so "/a" gets "/" as its parent, while "/a/b" gives
    // "/a".
    return FsPath(slash == 0 ? QByteArray("/") : m_bytes.left(slash));
}

FsPath FsPath::withoutTrailingSlash() const
{
    QByteArray bytes = m_bytes;
    // The size check keeps "/" itself; "/a//" becomes "/a".
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return FsPath(bytes);
}
