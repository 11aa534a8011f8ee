#include "gui/home/compact_column.h"

#include "gui/home/home_layout.h"
#include "gui/style/acrylic_background.h"

#include <QResizeEvent>

CompactColumn::CompactColumn(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactColumn"));
}

void CompactColumn::take(QWidget *top, QWidget *bottom)
{
    m_top = top;
    m_bottom = bottom;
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

int CompactColumn::overlapGap()
{
    const QMargins shadow = AcrylicBackground::shadowMargins();
    return HomeLayout::sectionGap - shadow.bottom() - shadow.top();
}

QSize CompactColumn::sizeHint() const
{
    if (!holds(m_top) || !holds(m_bottom))
        return {0, 0};
    return {0, heightAt(m_top, width()) + overlapGap() + heightAt(m_bottom, width())};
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
    const int topHeight = heightAt(m_top, width());
    m_top->setGeometry(0, 0, width(), topHeight);
    m_bottom->setGeometry(0, topHeight + overlapGap(), width(), heightAt(m_bottom, width()));
}
