#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// Paths cut to a width where they lose the least: whole folders go from the
// middle first, while the last folders, a folder named after a date and the
// drive stay as long as there is room for them.
namespace ElidedPaths {

// What stands between two paths of a line.
inline const QString separator = QStringLiteral(" \u00B7 ");

// `path` in at most `width` pixels. Folders give way in this order, each
// dropped one leaving "…" in its place: the mount folders (/media, /mnt,
// /Volumes, /run and the user's folder below them), then the others from the
// left, then the drive, then the folder before the last. A dated folder
// ("2026-12-16 Day 14", or "2026/12/16") and the last folder stay; when even
// they do not fit, a dated folder keeps its date and loses what follows it,
// and then the last folder loses its middle.
QString shorten(const QFontMetrics &metrics, const QString &path, int width);

// `paths` joined by `separator` in at most `width` pixels, each shortened as
// above. Paths shorter than an even share of the room stay whole and leave
// the rest to the longer ones.
QString fit(const QFontMetrics &metrics, const QStringList &paths, const QString &separator, int width);

} // namespace ElidedPaths
