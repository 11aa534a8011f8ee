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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCard();
    // The visible panel's height that shows the whole card without scrolling.
    int wantedPanelHeight() const;

    QWidget *m_card;
    // The card's own scrolling content, when it has one: its size hint is the
    // card's full height, which the card's scroll area does not report.
    QWidget *m_cardContent = nullptr;
    AcrylicBackground *m_acrylic;
};
