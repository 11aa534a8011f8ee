/*
 * Draws three line pictures with QPainter, scaled to whatever box is given. paint() saves the
 * painter, sets a round-ended pen in the requested colour and hands over to one helper per
 * picture. The helpers take their colour from that pen and place their points as fractions of the
 * box. They may change pen and brush freely because paint() restores the painter's state at the
 * end.
 */
#include "gui/onboarding/onboarding_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace OnboardingIcons {

namespace {

// A folder outline with its tab, inside `r`.
QPainterPath folder(const QRectF &r)
{
    QPainterPath path;
    // In a 100 by 100 rectangle the tab's top edge ends at x = 38, then slopes to (56, 18), where
    // the body's top edge begins.
    const qreal tab = r.width() * 0.38;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top());
    path.lineTo(r.left() + tab, r.top());
    path.lineTo(r.left() + tab + r.height() * 0.18, r.top() + r.height() * 0.18);
    path.lineTo(r.right(), r.top() + r.height() * 0.18);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

void paintFolderCopy(QPainter &painter, const QRectF &b)
{
    // A second folder behind the first: the copy.
    const QRectF back(b.left() + b.width() * 0.28, b.top() + b.height() * 0.1, b.width() * 0.66, b.height() * 0.55);
    // In a 100 by 100 box the back folder spans (28, 10) to (94, 65) and the front one (6, 34) to
    // (72, 89), so they overlap in the middle.
    const QRectF front(b.left() + b.width() * 0.06, b.top() + b.height() * 0.34, b.width() * 0.66, b.height() * 0.55);
    QColor faint = painter.pen().color();
    faint.setAlphaF(0.55);
    QPen pen = painter.pen();
    QPen backPen = pen;
    backPen.setColor(faint);
    painter.setPen(backPen);
    painter.drawPath(folder(back));
    painter.setPen(pen);
    // The front folder is filled with an opaque dark colour to cover the back folder's lines where
    // they overlap. It must therefore be drawn second.
    painter.setBrush(QColor(0x0F, 0x12, 0x1A));
    painter.drawPath(folder(front));
    painter.setBrush(Qt::NoBrush);
}

void paintRoute(QPainter &painter, const QRectF &b)
{
    // One path that forks in two, with a dot at each end.
    const QPointF start(b.left() + b.width() * 0.5, b.bottom() - b.height() * 0.08);
    const QPointF fork(b.left() + b.width() * 0.5, b.top() + b.height() * 0.55);
    const QPointF left(b.left() + b.width() * 0.18, b.top() + b.height() * 0.14);
    const QPointF right(b.left() + b.width() * 0.82, b.top() + b.height() * 0.14);
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(fork);
    // The control points lie straight above the fork and straight below the end, so the branch
    // leaves and arrives vertically.
    path.cubicTo(fork + QPointF(0, -b.height() * 0.2), left + QPointF(0, b.height() * 0.2), left);
    // Moving back to the fork starts the second branch there rather than at the end of the first.
    path.moveTo(fork);
    path.cubicTo(fork + QPointF(0, -b.height() * 0.2), right + QPointF(0, b.height() * 0.2), right);
    painter.drawPath(path);
    painter.setBrush(painter.pen().color());
    const qreal dot = b.width() * 0.07;
    painter.drawEllipse(start, dot, dot);
    painter.drawEllipse(left, dot, dot);
    painter.drawEllipse(right, dot, dot);
    painter.setBrush(Qt::NoBrush);
}

void paintAward(QPainter &painter, const QRectF &b)
{
    // A scalloped rosette with two ribbon tails.
    const QPointF c(b.center().x(), b.top() + b.height() * 0.4);
    const qreal outer = b.width() * 0.32;
    const qreal inner = outer * 0.84;
    QPainterPath rosette;
    constexpr int points = 16;
    // Even steps use the outer radius and odd ones the inner, which gives eight tips. Step 16
    // lands on step 0 again, at the top, and so closes the outline.
    for (int i = 0; i <= points; ++i) {
        const qreal angle = M_PI * 2 * i / points - M_PI / 2;
        const qreal r = (i % 2 == 0) ? outer : inner;
        const QPointF p = c + QPointF(std::cos(angle) * r, std::sin(angle) * r);
        if (i == 0)
            rosette.moveTo(p);
        else
            rosette.lineTo(p);
    }
    QPainterPath ribbons;
    ribbons.moveTo(c + QPointF(-outer * 0.5, outer * 0.8));
    ribbons.lineTo(c + QPointF(-outer * 0.75, b.height() * 0.55));
    ribbons.lineTo(c + QPointF(-outer * 0.3, b.height() * 0.48));
    ribbons.lineTo(c + QPointF(-outer * 0.05, b.height() * 0.56));
    ribbons.moveTo(c + QPointF(outer * 0.5, outer * 0.8));
    ribbons.lineTo(c + QPointF(outer * 0.75, b.height() * 0.55));
    ribbons.lineTo(c + QPointF(outer * 0.3, b.height() * 0.48));
    ribbons.lineTo(c + QPointF(outer * 0.05, b.height() * 0.56));
    painter.drawPath(ribbons);
    painter.setBrush(QColor(0x0F, 0x12, 0x1A));
    painter.drawPath(rosette);
    // The fill is switched off so that the ring in the middle stays an outline. It is drawn last,
    // since the rosette's fill would cover it.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, outer * 0.42, outer * 0.42);
}

} // namespace

void paint(QPainter &painter, const QRectF &box, Icon icon, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line width grows with the box but stops shrinking at 1.5: a box 28 wide gets 2, and one
    // 14 wide gets 1.5 instead of 1.
    painter.setPen(QPen(color, std::max(1.5, box.width() / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::folderCopy:
        paintFolderCopy(painter, box);
        break;
    case Icon::route:
        paintRoute(painter, box);
        break;
    case Icon::award:
        paintAward(painter, box);
        break;
    }
    painter.restore();
}

} // namespace OnboardingIcons
