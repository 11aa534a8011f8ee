#pragma once

#include "gui/queue/transfer_queue_rules.h"

#include <QWidget>

// A painted status glyph in a circle: check, exclamation, cross or question
// mark, in one colour.
class StatusIcon : public QWidget
{
    Q_OBJECT

public:
    explicit StatusIcon(int diameter, QWidget *parent = nullptr);

    void setIcon(TransferQueueRules::HistoryIcon icon, const QColor &color);
    TransferQueueRules::HistoryIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }

    static void paint(QPainter &painter, const QRectF &box, TransferQueueRules::HistoryIcon icon, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TransferQueueRules::HistoryIcon m_icon = TransferQueueRules::HistoryIcon::question;
    QColor m_color;
};
