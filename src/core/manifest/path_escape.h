#pragma once

#include <QByteArray>
#include <QString>

// Names as manifests and screens write them. A file system allows any bytes
// in a name but "/" and NUL; XML text holds only UTF-8 characters and no
// control characters, and a terminal acts on control characters. A path
// whose bytes all make ordinary UTF-8 text is written as it is (so other
// tools read it unchanged, "%" included); any other path is written with
// each byte that is not part of an ordinary character (a control character:
// 0x00–0x1F, 0x7F, U+0080–U+009F; a byte outside valid UTF-8; U+FFFE and
// U+FFFF) and each "%" as "%XX" (two upper-case hex digits). Whoever stores
// the escaped form must mark it as escaped: "caf%E9" can be a real name too.
namespace PathEscape {

// Whether `path` cannot be written as it is.
bool needed(const QByteArray &path);
// `path` with the escape applied (whether needed or not).
QString escaped(const QByteArray &path);
// The bytes of an escaped path: the exact inverse of escaped().
QByteArray unescaped(const QString &text);
// The path as text for a screen or a line of output: as it is when it can
// be, escaped otherwise.
QString shown(const QByteArray &path);

} // namespace PathEscape
