/*
 * Works through a path one character at a time, and characterAt() alone decides how many bytes
 * form a character that may stay as it is. A single 0 from it makes needed() true and makes
 * escaped() write one byte as "%XX" before trying again at the next byte. shown() picks between
 * plain and escaped text, and unescaped() works on bytes alone, so it cannot tell whether its
 * input was ever escaped.
 */
#include "core/manifest/path_escape.h"

namespace PathEscape {

namespace {

bool ordinary(char32_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// The length of the ordinary character (valid, shortest-form UTF-8) that
// starts at `i`; 0 when the byte there starts none.
qsizetype characterAt(const QByteArray &bytes, qsizetype i)
{
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    qsizetype length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects padded forms: E0 80 80 decodes to 0, below 0x800. Two-byte forms need no test, as
    // leads C0 and C1 were refused above.
    const bool shortest = (length == 3 && c >= 0x800) || (length == 4 && c >= 0x10000) || length < 3;
    const bool valid = shortest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    return valid && ordinary(c) ? length : 0;
}

int hexValue(char u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

bool needed(const QByteArray &path)
{
    for (qsizetype i = 0; i < path.size();) {
        const qsizetype length = characterAt(path, i);
        if (length == 0)
            return true;
        i += length;
    }
    return false;
}

QString escaped(const QByteArray &path)
{
    QByteArray text;
    for (qsizetype i = 0; i < path.size();) {
        const qsizetype length = characterAt(path, i);
        // "%" is escaped too, so that a real "%41" becomes "%2541" and does not come back as "A".
        if (length == 0 || path[i] == '%') {
            text += '%' + QByteArray::number(static_cast<unsigned char>(path[i]), 16).toUpper().rightJustified(2, '0');
            ++i;
        } else {
            text += path.mid(i, length);
            i += length;
        }
    }
    return QString::fromUtf8(text);
}

QByteArray unescaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // A "%" without two hex digits after it is kept as a plain byte.
        if (utf8[i] == '%' && i + 2 < utf8.size() && hexValue(utf8[i + 1]) >= 0 && hexValue(utf8[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(utf8[i + 1]) * 16 + hexValue(utf8[i + 2]));
            i += 2;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}

QString shown(const QByteArray &path)
{
    return needed(path) ? escaped(path) : QString::fromUtf8(path);
}

} // namespace PathEscape
