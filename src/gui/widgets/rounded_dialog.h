#pragma once

#include <QDialog>

class QBoxLayout;
class QLabel;

// A modal dialog drawn as a dark rounded panel without the system frame.
// It can be dragged by any empty spot; Escape and reject() dismiss it.
// Without a compositor the corners are cut with a mask, so they never show
// as black squares.
class RoundedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RoundedDialog(QWidget *parent = nullptr);

    // True when the rounded corners come from a mask rather than translucency.
    bool masksCorners() const { return m_maskCorners; }

protected:
    // The bold dialog title.
    static QLabel *makeTitle(const QString &text, QWidget *parent);
    // Adds to `layout` a row with the window title and a Close cross ("closeButton") that rejects.
    void addTitleRow(QBoxLayout *layout);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_maskCorners;
};
