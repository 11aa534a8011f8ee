#pragma once

#include <QDialog>

class QLabel;

// A modal dialog drawn as a dark rounded panel without the system frame.
// It can be dragged by any empty spot; Escape and reject() dismiss it.
class RoundedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RoundedDialog(QWidget *parent = nullptr);

protected:
    // The bold dialog title.
    static QLabel *makeTitle(const QString &text, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};
