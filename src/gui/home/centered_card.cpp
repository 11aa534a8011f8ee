#include "gui/home/centered_card.h"

#include "gui/home/home_rules.h"
#include "gui/style/acrylic_background.h"

#include <QEvent>
#include <QScrollArea>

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
    if (auto *scroll = card ? card->findChild<QScrollArea *>() : nullptr; scroll && scroll->widget()) {
        m_cardContent = scroll->widget();
        m_cardContent->installEventFilter(this);
    }
    setObjectName(QStringLiteral("centeredCard"));
    m_acrylic->setObjectName(QStringLiteral("cardAcrylic"));
    m_acrylic->setCornerRadius(24);
}

void CenteredCard::setBackdropSource(const BackdropSource *source)
{
    m_acrylic->setBackdropSource(source);
}

int CenteredCard::wantedPanelHeight() const
{
    int content = m_card ? m_card->sizeHint().height() : 0;
    if (m_cardContent)
        content = std::max(content, m_cardContent->sizeHint().height());
    return content + 2 * cardPadding;
}

QSize CenteredCard::sizeHint() const
{
    return QSize(HomeRules::cardMaxWidth, wantedPanelHeight()).grownBy(AcrylicBackground::shadowMargins());
}

bool CenteredCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cardContent && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

bool CenteredCard::event(QEvent *event)
{
    // The card's content changed its size hint.
    if (event->type() == QEvent::LayoutRequest) {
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
    const int width = std::min(area.width(), HomeRules::cardMaxWidth);
    const int height = std::min(area.height(), wantedPanelHeight());
    const QRect panel(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
    m_acrylic->setGeometry(AcrylicBackground::outerRect(panel));
}

QRect CenteredCard::glowRect() const
{
    // The card is centred in this widget, so the glow is too; this holds even
    // before the card has been placed.
    const QPoint centre = rect().marginsRemoved(AcrylicBackground::shadowMargins()).center();
    return {centre.x() - HomeRules::glowWidth / 2, centre.y() - HomeRules::glowHeight / 2, HomeRules::glowWidth,
            HomeRules::glowHeight};
}
