#pragma once

#include <QString>
#include <QStringList>

// The preset editor's comma-separated filter texts turned into lists.
namespace CommaLists {

// "JPG, .cr3,,jpg" -> ".jpg", ".cr3": trimmed, lower-cased, empty pieces
// dropped, a leading dot added, repeats dropped (first one kept).
QStringList parseExtensions(const QString &text);

// As parseExtensions, without adding a dot.
QStringList parseFolders(const QString &text);

} // namespace CommaLists
