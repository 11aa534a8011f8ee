#pragma once

#include "gui/style/icons.h"
#include "gui/widgets/tile_button.h"

// A compact tile with an icon and a word, such as the card's "Manage".
class SmallChipButton : public TileButton
{
    Q_OBJECT

public:
    SmallChipButton(Icons::Shape shape, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;

    Icons::Shape m_shape;
};
