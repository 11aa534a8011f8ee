#pragma once

#include <QWidget>

class AcrylicBackground;
class BackdropSource;

// The transfer card in its frosted panel, centred across the space it is
// given and at its top: as wide as the card wants (at least the regular
// width) and as tall as the card needs, or as the space allows. The violet-to-cyan glow behind it belongs to the home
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
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeCard();
    // The visible panel's rectangle inside this widget.
    QRect panelRect() const;
    // The panel's width the card wants: its paths whole, at least the regular width.
    int wantedPanelWidth() const;
    // The visible panel's height that shows the whole card at `panelWidth`.
    int wantedPanelHeight(int panelWidth) const;

    QWidget *m_card;
    AcrylicBackground *m_acrylic;
};
