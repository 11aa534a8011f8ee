#include "gui/queue/status_icon.h"

#include <QPainter>
#include <QPainterPath>

using TransferQueueRules::HistoryIcon;

StatusIcon::StatusIcon(int diameter, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void StatusIcon::setIcon(HistoryIcon icon, const QColor &color)
{
    if (icon == m_icon && color == m_color)
        return;
    m_icon = icon;
    m_color = color;
    update();
}

void StatusIcon::paint(QPainter &painter, const QRectF &box, HistoryIcon icon, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(box.width(), box.height());
    const qreal stroke = std::max(1.4, size / 11.0);
    const QRectF circle = QRectF(box.center() - QPointF(size / 2, size / 2), QSizeF(size, size))
                              .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor tint = color;
    tint.setAlpha(40);
    painter.setBrush(tint);
    painter.setPen(QPen(color, stroke));
    painter.drawEllipse(circle);

    const QPointF c = circle.center();
    const qreal u = circle.width() / 2; // one unit = the radius
    QPen glyph(color, stroke * 1.15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(glyph);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case HistoryIcon::check: {
        QPainterPath path;
        path.moveTo(c + QPointF(-0.42 * u, 0.02 * u));
        path.lineTo(c + QPointF(-0.12 * u, 0.32 * u));
        path.lineTo(c + QPointF(0.44 * u, -0.28 * u));
        painter.drawPath(path);
        break;
    }
    case HistoryIcon::exclamation:
        painter.drawLine(c + QPointF(0, -0.45 * u), c + QPointF(0, 0.12 * u));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(c + QPointF(0, 0.42 * u), stroke * 0.7, stroke * 0.7);
        break;
    case HistoryIcon::cross:
        painter.drawLine(c + QPointF(-0.32 * u, -0.32 * u), c + QPointF(0.32 * u, 0.32 * u));
        painter.drawLine(c + QPointF(0.32 * u, -0.32 * u), c + QPointF(-0.32 * u, 0.32 * u));
        break;
    case HistoryIcon::question: {
        QPainterPath path;
        path.moveTo(c + QPointF(-0.3 * u, -0.2 * u));
        path.cubicTo(c + QPointF(-0.3 * u, -0.6 * u), c + QPointF(0.35 * u, -0.6 * u), c + QPointF(0.3 * u, -0.22 * u));
        path.cubicTo(c + QPointF(0.27 * u, 0.0), c + QPointF(0.0, 0.0), c + QPointF(0.0, 0.15 * u));
        painter.drawPath(path);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(c + QPointF(0, 0.45 * u), stroke * 0.7, stroke * 0.7);
        break;
    }
    }
    painter.restore();
}

void StatusIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_icon, m_color);
}
