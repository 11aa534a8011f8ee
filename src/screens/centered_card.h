#pragma once

#include <QWidget>

class AcrylicBackground;
class BackdropSource;

// The transfer card in its frosted panel (at most 520 wide), centred in the
// space it is given. The violet-to-cyan glow behind it belongs to the home
// screen's backdrop; glowRect() says where it goes.
class CenteredCard : public QWidget
{
    Q_OBJECT

public:
    CenteredCard(QWidget *card, QWidget *parent = nullptr);

    void setBackdropSource(const BackdropSource *source);
    AcrylicBackground *acrylic() const { return m_acrylic; }
    // The glow's 640 x 420 rectangle, centred on the card, in this widget's
    // coordinates.
    QRect glowRect() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeCard();

    AcrylicBackground *m_acrylic;
};
