#pragma once

#include <QWidget>

// The compact layout's column: the notices (when any shows), the card, then
// the queue panel, 14 apart, each as tall as its content; the scroll area
// around it scrolls the page. The frosted panels carry their shadows inside
// their bounds, so the column lets those margins overlap instead of adding
// them to the gap, and sets the notices in by the shadows' width.
class CompactColumn : public QWidget
{
    Q_OBJECT

public:
    explicit CompactColumn(QWidget *parent = nullptr);

    // Re-parents all three into the column, in this order; `notices` is
    // left out while hidden.
    void take(QWidget *notices, QWidget *top, QWidget *bottom);
    bool holds(const QWidget *widget) const { return widget && widget->parentWidget() == this; }

    QSize sizeHint() const override;
    // The column never shrinks below its content: the scroll area sizes a
    // resizable widget by its minimum, and a column squeezed into the
    // viewport would cut off everything below it instead of scrolling.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static int overlapGap();
    // The notices' height at the column's width; 0 while hidden.
    int noticesHeight() const;
    void place();

    QWidget *m_notices = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
};
