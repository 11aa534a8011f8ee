/*
 * Draws a clickable bar whose labels are child widgets and whose background and chevron are
 * painted by hand. The owner pushes state in through the setters; a click does not change it here,
 * so the owner must answer clicked() with setExpanded(). That call flips the state at once and
 * starts an animation, whose value changes feed the angle that the next paint uses.
 */
#include "gui/queue/history_header.h"

#include "gui/style/icons.h"
#include "gui/style/theme.h"
#include "gui/widgets/pill_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int chevronBox = 18;
}

HistoryHeader::HistoryHeader(QWidget *parent)
    : QAbstractButton(parent)
    , m_title(new QLabel(tr("History"), this))
    , m_count(new PillLabel(QStringLiteral("0"), this))
    , m_failures(new PillLabel({}, this))
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("historyHeader"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus); // a ring for keyboard users, not after every click
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setObjectName(QStringLiteral("historyTitle"));
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setObjectName(QStringLiteral("historyCount"));
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failures->setObjectName(QStringLiteral("unseenFailures"));
    m_failures->setColor(Theme::red);
    m_failures->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failures->hide();

    auto *layout = new QHBoxLayout(this);
    // The right margin keeps the labels off the painted chevron, which the layout knows nothing
    // of: 8 + 18 + 8 = 34 pixels.
    layout->setContentsMargins(8, 6, 8 + chevronBox + 8, 6);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_count);
    layout->addWidget(m_failures);
    layout->addStretch(1);

    m_turn->setDuration(turnMilliseconds);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

void HistoryHeader::setCount(qsizetype count)
{
    m_count->setText(QString::number(count));
}

void HistoryHeader::setUnseenFailures(qsizetype count)
{
    m_failures->setText(tr("%n failed", nullptr, int(count)));
    m_failures->setVisible(count > 0);
    setAccessibleDescription(count > 0 ? m_failures->text() : QString());
}

void HistoryHeader::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_turn->stop();
    // Starting from the current angle lets a turn be reversed midway without a jump: closing at
    // 120 degrees runs from 120 to 0.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(expanded ? 180.0 : 0.0);
    m_turn->start();
}

QSize HistoryHeader::sizeHint() const
{
    return layout()->sizeHint();
}

void HistoryHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) {
        painter.setPen(hasFocus() ? QPen(Theme::sky, 2) : Qt::NoPen);
        painter.setBrush(isDown() ? Theme::surfaceHover : Theme::surface);
        // Pulled in by 1 pixel because half of the 2 pixel focus pen falls outside the rectangle
        // and would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    const QPointF centre(width() - 8 - chevronBox / 2.0, height() / 2.0);
    // Moving the origin to the chevron's centre first makes the rotation turn it in place.
    painter.translate(centre);
    painter.rotate(m_angle);
    Icons::paint(painter, Icons::Shape::chevronDown, QRectF(-chevronBox / 2.0, -chevronBox / 2.0, chevronBox, chevronBox),
                 Theme::secondaryText);
}
