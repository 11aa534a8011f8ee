/*
 * Works out how large the panel around the card wants to be and where it sits. Three sizes nest:
 * the card, the panel that adds the padding, and the outer bounds that add the shadow margins.
 * sizeHint() and heightForWidth() answer the parent layout from the wanted sizes, while
 * panelRect() cuts the same sizes down to the space really given; placeCard() and glowRect() both
 * start from that rectangle.
 */
#include "gui/home/centered_card.h"

#include "gui/home/home_layout.h"
#include "gui/style/acrylic_background.h"

#include <QEvent>

#include <algorithm>

namespace {
// The card brings its own inner margins; the glass adds only a hair.
constexpr int cardPadding = 4;
}

CenteredCard::CenteredCard(QWidget *card, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_acrylic(new AcrylicBackground(card, cardPadding, this))
{
    setObjectName(QStringLiteral("centeredCard"));
    m_acrylic->setObjectName(QStringLiteral("cardAcrylic"));
    m_acrylic->setCornerRadius(24);
}

void CenteredCard::setBackdropSource(const BackdropSource *source)
{
    m_acrylic->setBackdropSource(source);
}

// A panel 500 wide leaves the card 492, as the padding of 4 comes off each side; the height is
// asked at that inner width because the card's text may wrap.
int CenteredCard::wantedPanelHeight(int panelWidth) const
{
    if (!m_card)
        return 2 * cardPadding;
    const int cardWidth = panelWidth - 2 * cardPadding;
    const int card = m_card->hasHeightForWidth() ? m_card->heightForWidth(cardWidth) : m_card->sizeHint().height();
    return card + 2 * cardPadding;
}

int CenteredCard::wantedPanelWidth() const
{
    const int card = m_card ? m_card->sizeHint().width() + 2 * cardPadding : 0;
    return std::max(HomeLayout::cardMinWidth, card);
}

QSize CenteredCard::sizeHint() const
{
    return QSize(wantedPanelWidth(), wantedPanelHeight(wantedPanelWidth())).grownBy(AcrylicBackground::shadowMargins());
}

int CenteredCard::heightForWidth(int width) const
{
    const QMargins shadow = AcrylicBackground::shadowMargins();
    const int panelWidth = std::min(width - shadow.left() - shadow.right(), wantedPanelWidth());
    return wantedPanelHeight(panelWidth) + shadow.top() + shadow.bottom();
}

bool CenteredCard::event(QEvent *event)
{
    // The card's content changed its size hint.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent layout learns that the old hint is stale, and the card is placed at once
        // because a new hint need not resize this widget, so resizeEvent() may not follow.
        updateGeometry();
        placeCard();
    }
    return QWidget::event(event);
}

void CenteredCard::resizeEvent(QResizeEvent *)
{
    placeCard();
}

QRect CenteredCard::panelRect() const
{
    const QRect area = rect().marginsRemoved(AcrylicBackground::shadowMargins());
    const int width = std::min(area.width(), wantedPanelWidth());
    const int height = std::min(area.height(), wantedPanelHeight(width));
    return {area.left() + (area.width() - width) / 2, area.top(), width, height};
}

void CenteredCard::placeCard()
{
    m_acrylic->setGeometry(AcrylicBackground::outerRect(panelRect()));
}

QRect CenteredCard::glowRect() const
{
    const QPoint centre = panelRect().center();
    return {centre.x() - HomeLayout::glowWidth / 2, centre.y() - HomeLayout::glowHeight / 2, HomeLayout::glowWidth,
            HomeLayout::glowHeight};
}
