/*
 * Stacks three widgets by hand, without a QLayout, so that neighbours can overlap by their shadow
 * margins. sizeHint() adds up the heights that place() later hands out, so both must use the same
 * sums. A layout request, a resize or a change in the notices leads to updateGeometry() where the
 * total may differ, and then to place().
 */
#include "gui/home/compact_column.h"

#include "gui/home/home_layout.h"
#include "gui/style/acrylic_background.h"

#include <QResizeEvent>

CompactColumn::CompactColumn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactColumn"));
}

void CompactColumn::take(QWidget *notices, QWidget *top, QWidget *bottom)
{
    // Read before setParent(), which hides a widget: afterwards a shown notice could not be told
    // from a hidden one.
    const bool noticesShown = !notices->isHidden();
    m_notices = notices;
    m_top = top;
    m_bottom = bottom;
    notices->setParent(this);
    notices->setVisible(noticesShown);
    // A notice that appears or changes its height moves what is below it.
    notices->installEventFilter(this);
    top->setParent(this);
    bottom->setParent(this);
    top->show();
    bottom->show();
    updateGeometry();
    place();
}

namespace {

int heightAt(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

// Measures between the widgets' bounds, not the visible panels, so it can be negative: a gap of 14
// with shadows of, say, 10 above and 20 below gives -16, and the lower widget starts inside the
// upper one's shadow.
int CompactColumn::overlapGap()
{
    const QMargins shadow = AcrylicBackground::shadowMargins();
    return HomeLayout::sectionGap - shadow.bottom() - shadow.top();
}

int CompactColumn::noticesHeight() const
{
    if (!holds(m_notices) || m_notices->isHidden())
        return 0;
    const QMargins shadow = AcrylicBackground::shadowMargins();
    return heightAt(m_notices, width() - shadow.left() - shadow.right());
}

QSize CompactColumn::sizeHint() const
{
    if (!holds(m_top) || !holds(m_bottom))
        return {0, 0};
    const int notices = noticesHeight();
    // Only the top widget's upper shadow comes off here, since the notices are placed without
    // shadow margins of their own.
    const int noticesGap = notices > 0 ? HomeLayout::sectionGap - AcrylicBackground::shadowMargins().top() : 0;
    return {0, notices + noticesGap + heightAt(m_top, width()) + overlapGap() + heightAt(m_bottom, width())};
}

bool CompactColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_notices && holds(m_notices)
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent
            || event->type() == QEvent::HideToParent)) {
        updateGeometry();
        // Queued so that the notices finish handling their own event before they are moved;
        // place() then reads their visibility and height afresh.
        QMetaObject::invokeMethod(this, &CompactColumn::place, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool CompactColumn::event(QEvent *event)
{
    // A child's size hint changed: tell the scroll area, then re-place.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void CompactColumn::resizeEvent(QResizeEvent *event)
{
    // Text wraps differently at another width, so the column's height may
    // change with it: let the scroll area ask again.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
    place();
}

void CompactColumn::place()
{
    if (!holds(m_top) || !holds(m_bottom))
        return;
    const QMargins shadow = AcrylicBackground::shadowMargins();
    int y = 0;
    if (const int notices = noticesHeight(); notices > 0) {
        m_notices->setGeometry(shadow.left(), 0, width() - shadow.left() - shadow.right(), notices);
        y = notices + HomeLayout::sectionGap - shadow.top();
    }
    const int topHeight = heightAt(m_top, width());
    m_top->setGeometry(0, y, width(), topHeight);
    m_bottom->setGeometry(0, y + topHeight + overlapGap(), width(), heightAt(m_bottom, width()));
}
