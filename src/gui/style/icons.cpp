#include "gui/style/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace Icons {
namespace {

constexpr qreal grid = 24.0;
constexpr qreal stroke = 1.8;

QPen linePen(const QColor &color)
{
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paintSliders(QPainter &p, const QColor &color)
{
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    const qreal rows[] = {6, 12, 18};
    const qreal knobs[] = {15, 8, 13};
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(4, rows[i]), QPointF(knobs[i] - 2.4, rows[i]));
        p.drawLine(QPointF(knobs[i] + 2.4, rows[i]), QPointF(20, rows[i]));
        p.drawEllipse(QPointF(knobs[i], rows[i]), 2.4, 2.4);
    }
}

void paintSdCard(QPainter &p, const QColor &color)
{
    QPainterPath body;
    body.moveTo(9, 3);
    body.lineTo(16.5, 3);
    body.quadTo(19, 3, 19, 5.5);
    body.lineTo(19, 18.5);
    body.quadTo(19, 21, 16.5, 21);
    body.lineTo(7.5, 21);
    body.quadTo(5, 21, 5, 18.5);
    body.lineTo(5, 7);
    body.closeSubpath();
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    for (qreal x : {10.0, 13.0, 16.0})
        p.drawLine(QPointF(x, 6.5), QPointF(x, 9));
}

void paintFolder(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(3.5, 7);
    path.quadTo(3.5, 5, 5.5, 5);
    path.lineTo(9.5, 5);
    path.lineTo(11.5, 7.5);
    path.lineTo(18.5, 7.5);
    path.quadTo(20.5, 7.5, 20.5, 9.5);
    path.lineTo(20.5, 17);
    path.quadTo(20.5, 19, 18.5, 19);
    path.lineTo(5.5, 19);
    path.quadTo(3.5, 19, 3.5, 17);
    path.closeSubpath();
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(3.5, 10.5), QPointF(20.5, 10.5));
}

void paintChevron(QPainter &p, const QColor &color)
{
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {{9.5, 6}, {15.5, 12}, {9.5, 18}};
    p.drawPolyline(points, 3);
}

// A four-pointed star with concave sides, centred on `c` with radius `r`.
QPainterPath starPath(QPointF c, qreal r)
{
    const qreal pinch = r * 0.18;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + pinch, c.y() - pinch, c.x() + r, c.y());
    path.quadTo(c.x() + pinch, c.y() + pinch, c.x(), c.y() + r);
    path.quadTo(c.x() - pinch, c.y() + pinch, c.x() - r, c.y());
    path.quadTo(c.x() - pinch, c.y() - pinch, c.x(), c.y() - r);
    return path;
}

void paintSparkle(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(starPath({10, 13}, 8));
    p.drawPath(starPath({18, 5.5}, 3.5));
}

void paintBolt(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(13.5, 2.5);
    path.lineTo(5, 13.5);
    path.lineTo(11.2, 13.5);
    path.lineTo(10.5, 21.5);
    path.lineTo(19, 10.5);
    path.lineTo(12.8, 10.5);
    path.closeSubpath();
    QPen pen = linePen(color);
    pen.setWidthF(1.2);
    p.setPen(pen);
    p.setBrush(color);
    p.drawPath(path);
}

void paintPencil(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(4, 20);
    path.lineTo(5, 15.5);
    path.lineTo(15.5, 5);
    path.quadTo(17, 3.5, 18.5, 5);
    path.lineTo(19, 5.5);
    path.quadTo(20.5, 7, 19, 8.5);
    path.lineTo(8.5, 19);
    path.closeSubpath();
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
}

void paintBin(QPainter &p, const QColor &color)
{
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    QPainterPath lid;
    lid.moveTo(9, 6.5);
    lid.lineTo(9, 4.5);
    lid.quadTo(9, 3.5, 10, 3.5);
    lid.lineTo(14, 3.5);
    lid.quadTo(15, 3.5, 15, 4.5);
    lid.lineTo(15, 6.5);
    p.drawPath(lid);
    QPainterPath can;
    can.moveTo(6, 6.5);
    can.lineTo(7, 19);
    can.quadTo(7.2, 20.5, 8.7, 20.5);
    can.lineTo(15.3, 20.5);
    can.quadTo(16.8, 20.5, 17, 19);
    can.lineTo(18, 6.5);
    p.drawPath(can);
    p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
    p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
}

void paintCheckCircle(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    QPen pen = linePen(QColor(0x0B, 0x0D, 0x12));
    pen.setWidthF(2.2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF tick[] = {{7.5, 12.3}, {10.7, 15.4}, {16.5, 9}};
    p.drawPolyline(tick, 3);
}

void paintEmptyCircle(QPainter &p, const QColor &color)
{
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
}

void paintCross(QPainter &p, const QColor &color)
{
    p.setPen(linePen(color));
    p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

void paintGear(QPainter &p, const QColor &color)
{
    // Eight flat-topped teeth around a ring, with a hole in the middle.
    constexpr int teeth = 8;
    constexpr qreal outer = 9.5;
    constexpr qreal inner = 7.0;
    const qreal step = 2 * M_PI / teeth;
    const auto at = [](qreal radius, qreal angle) {
        return QPointF(12 + radius * qCos(angle), 12 + radius * qSin(angle));
    };
    QPainterPath path;
    for (int i = 0; i < teeth; ++i) {
        const qreal middle = i * step;
        const QPointF first = at(inner, middle - step * 0.32);
        if (i == 0)
            path.moveTo(first);
        else
            path.lineTo(first);
        path.lineTo(at(outer, middle - step * 0.17));
        path.lineTo(at(outer, middle + step * 0.17));
        path.lineTo(at(inner, middle + step * 0.32));
    }
    path.closeSubpath();
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

} // namespace

void paint(QPainter &painter, Shape shape, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / grid, side / grid);
    switch (shape) {
    case Shape::sliders: paintSliders(painter, color); break;
    case Shape::sdCard: paintSdCard(painter, color); break;
    case Shape::folder: paintFolder(painter, color); break;
    case Shape::chevronRight: paintChevron(painter, color); break;
    case Shape::sparkle: paintSparkle(painter, color); break;
    case Shape::bolt: paintBolt(painter, color); break;
    case Shape::pencil: paintPencil(painter, color); break;
    case Shape::bin: paintBin(painter, color); break;
    case Shape::checkCircle: paintCheckCircle(painter, color); break;
    case Shape::emptyCircle: paintEmptyCircle(painter, color); break;
    case Shape::cross: paintCross(painter, color); break;
    case Shape::gear: paintGear(painter, color); break;
    }
    painter.restore();
}

QIcon icon(Shape shape, const QColor &color, int size)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            QColor ink = color;
            if (mode == QIcon::Disabled)
                ink.setAlphaF(ink.alphaF() * 0.4);
            paint(painter, shape, QRectF(0, 0, size, size), ink);
            painter.end();
            result.addPixmap(pixmap, mode);
        }
    }
    return result;
}

} // namespace Icons
