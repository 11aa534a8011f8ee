#pragma once

#include <QAbstractButton>

// The surface every tappable tile of the card shares: a faint rounded panel
// with a thin border that brightens on hover and press, and a focus ring.
class TileButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TileButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Enter presses the tile as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    // Paints the tile's background; subclasses draw their content on top.
    void paintSurface(QPainter &painter);

    bool isHovered() const { return m_hovered; }

private:
    bool m_hovered = false;
};
