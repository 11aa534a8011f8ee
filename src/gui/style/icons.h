#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Line icons painted with QPainter on a 24-unit grid, so they stay crisp at
// any size and device pixel ratio.
namespace Icons {

enum class Shape {
    sliders,
    sdCard,
    folder,
    chevronRight,
    sparkle,
    bolt,
    pencil,
    bin,
    checkCircle,
    emptyCircle,
    cross,
    gear,
};

void paint(QPainter &painter, Shape shape, const QRectF &box, const QColor &color);

// A QIcon rendered at `size` logical pixels for 1x and 2x screens, with a
// dimmed disabled mode.
QIcon icon(Shape shape, const QColor &color, int size = 18);

} // namespace Icons
