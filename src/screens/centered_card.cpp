/*
 * Places the card's panel by hand, with no layout, in the middle of the widget. The panel's size
 * excludes its shadow: the shadow margins are taken off before measuring and added back for the
 * outer geometry. placeCard() runs when the widget is resized and when the content asks for a new
 * layout.
 */
#include "screens/centered_card.h"

#include "screens/home_rules.h"
#include "ui/acrylic_background.h"

#include <QEvent>

#include <algorithm>

namespace {
constexpr int cardPadding = 22;
}

CenteredCard::CenteredCard(QWidget *card, QWidget *parent)
    : QWidget(parent)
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

QSize CenteredCard::sizeHint() const
{
    const QMargins shadow = AcrylicBackground::shadowMargins();
    // The shadow comes off first so that the maximum width applies to the panel alone, then goes
    // back on around it.
    const QSize inner = m_acrylic->sizeHint().shrunkBy(shadow);
    return QSize(HomeRules::cardMaxWidth, inner.height()).grownBy(shadow);
}

bool CenteredCard::event(QEvent *event)
{
    // The card's content changed its size hint.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent's layout needs to hear of the new hint. The card is also placed at once,
        // because this widget may keep its size and then gets no resize event.
        updateGeometry();
        placeCard();
    }
    return QWidget::event(event);
}

void CenteredCard::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void CenteredCard::placeCard()
{
    const QMargins shadow = AcrylicBackground::shadowMargins();
    const QRect area = rect().marginsRemoved(shadow);
    // The panel shrinks with the space but stops growing at the maximum: at 520, an area 700 wide
    // leaves 90 on the left, and one 400 wide is filled.
    const int width = std::min(area.width(), HomeRules::cardMaxWidth);
    const int wanted = m_acrylic->sizeHint().shrunkBy(shadow).height();
    const int height = std::min(area.height(), wanted);
    const QRect panel(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
    m_acrylic->setGeometry(AcrylicBackground::outerRect(panel));
}

QRect CenteredCard::glowRect() const
{
    // The card is centred in this widget, so the glow is too; this holds even
    // before the card has been placed.
    const QPoint centre = rect().marginsRemoved(AcrylicBackground::shadowMargins()).center();
    // May reach outside the widget: with the centre at x = 300 and a glow 640 wide, the left edge
    // is at -20.
    return {centre.x() - HomeRules::glowWidth / 2, centre.y() - HomeRules::glowHeight / 2, HomeRules::glowWidth,
            HomeRules::glowHeight};
}
