#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// Several paths on one line: each keeps its start and its end and loses its
// middle, so the drive and the folder of every path stay readable.
namespace ElidedPaths {

// What stands between two paths of a line.
inline const QString separator = QStringLiteral(" \u00B7 ");

// `paths` joined by `separator` in at most `width` pixels. Paths shorter
// than an even share of the room stay whole and leave the rest to the
// longer ones.
QString fit(const QFontMetrics &metrics, const QStringList &paths, const QString &separator, int width);

} // namespace ElidedPaths
