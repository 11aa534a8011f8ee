#pragma once

// Walks a window's visible widgets and lists what a user would see as cut:
// a widget reaching out of the widget that holds it, squeezed to nothing, or
// two visible sibling widgets lying over each other. Frosted panels count by their visible panel,
// not by the shadow painted around it. The content of a scroll area may be
// taller than its viewport (that is scrolling), never wider.

#include "gui/home/centered_card.h"
#include "gui/style/acrylic_background.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

// What of `widget` one sees, in its parent's coordinates.
inline QRect visibleBounds(const QWidget *widget)
{
    if (const auto *acrylic = qobject_cast<const AcrylicBackground *>(widget))
        return acrylic->panelRect().translated(acrylic->pos());
    if (const auto *card = qobject_cast<const CenteredCard *>(widget)) {
        const AcrylicBackground *acrylic = card->acrylic();
        return acrylic->panelRect().translated(acrylic->pos() + card->pos());
    }
    return widget->geometry();
}

// "QPushButton startTransferButton in QWidget cardFooter"
inline QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    return text;
}

inline QString describe(const QRect &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline bool isScrollViewport(const QWidget *widget)
{
    const auto *area = widget ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

inline void collectLayoutFaults(const QWidget *container, QStringList &faults)
{
    QList<const QWidget *> shown;
    for (const QObject *object : container->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        // Shown, with something to show, and no room left to show it in.
        if (child->size().isEmpty() && !child->sizeHint().isEmpty()) {
            faults.append(QStringLiteral("%1 %2 is squeezed to nothing in %3")
                              .arg(describe(child), describe(child->geometry()), describe(container)));
            continue;
        }
        if (child->size().isEmpty())
            continue;
        // A scroll bar that is not needed is hidden by its own container.
        if (const auto *bar = qobject_cast<const QScrollBar *>(child); bar && bar->maximum() == bar->minimum())
            continue;
        shown.append(child);
    }
    const QRect inside = container->rect();
    for (const QWidget *child : shown) {
        const QRect bounds = visibleBounds(child);
        if (isScrollViewport(container)) {
            if (bounds.left() < 0 || bounds.right() > inside.right())
                faults.append(QStringLiteral("%1 %2 is wider than the viewport of %3 %4")
                                  .arg(describe(child), describe(bounds), describe(container->parentWidget()),
                                       describe(inside)));
        } else if (!inside.contains(bounds)) {
            faults.append(QStringLiteral("%1 %2 reaches out of %3 %4")
                              .arg(describe(child), describe(bounds), describe(container), describe(inside)));
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRect a = visibleBounds(shown[i]);
            const QRect b = visibleBounds(shown[j]);
            if (a.intersects(b))
                faults.append(QStringLiteral("%1 %2 and %3 %4 overlap in %5")
                                  .arg(describe(shown[i]), describe(a), describe(shown[j]), describe(b),
                                       describe(container)));
        }
    }
    for (const QWidget *child : shown)
        collectLayoutFaults(child, faults);
}

// The controls of `area`'s content that its view cuts in two as it rests at
// the top: each is either whole in view or wholly a scroll away.
inline QStringList cutByScrolling(const QAbstractScrollArea *area)
{
    QStringList faults;
    const QWidget *viewport = area->viewport();
    for (const QObject *object : viewport->children()) {
        const auto *content = qobject_cast<const QWidget *>(object);
        if (!content || content->isHidden())
            continue;
        for (const QObject *part : content->children()) {
            const auto *control = qobject_cast<const QWidget *>(part);
            if (!control || control->isHidden() || control->size().isEmpty())
                continue;
            const QRect inView(control->mapTo(viewport, QPoint(0, 0)), control->size());
            if (inView.intersects(viewport->rect()) && !viewport->rect().contains(inView))
                faults.append(QStringLiteral("%1 %2 is cut by the view of %3 %4")
                                  .arg(describe(control), describe(inView), describe(area), describe(viewport->rect())));
        }
    }
    return faults;
}

// Every fault under `root`; empty when nothing is cut.
inline QStringList layoutFaults(const QWidget *root)
{
    QStringList faults;
    collectLayoutFaults(root, faults);
    return faults;
}

} // namespace TestSupport
