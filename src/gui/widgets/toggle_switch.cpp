/*
 * Draws the switch from one number, m_knobPosition, which sets both the knob's place and the
 * track's colour. A change made from code moves that number at once, through checkStateSet(). A
 * click goes through nextCheckState(), which lets the same jump happen and then starts an
 * animation from the old position. Each animation step stores the new position and asks for a
 * repaint.
 */
#include "gui/widgets/toggle_switch.h"

#include "gui/style/theme.h"

#include <QPainter>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
    , m_knobAnimation(new QVariantAnimation(this))
{
    // Without this the base class would not flip the state on a click.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a ring for keyboard users, not after every click
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knobAnimation->setDuration(140);
    connect(m_knobAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_knobPosition = value.toReal();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return {40, 22};
}

void ToggleSwitch::checkStateSet()
{
    // Set from code: jump without animating.
    m_knobAnimation->stop();
    m_knobPosition = isChecked() ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::nextCheckState()
{
    // The base class sets the new state through checkStateSet(), which jumps;
    // slide from where the knob was instead.
    const qreal from = m_knobPosition;
    QAbstractButton::nextCheckState();
    animateKnob(from);
}

void ToggleSwitch::animateKnob(qreal from)
{
    m_knobAnimation->stop();
    m_knobAnimation->setStartValue(from);
    m_knobAnimation->setEndValue(isChecked() ? 1.0 : 0.0);
    m_knobAnimation->start();
}

void ToggleSwitch::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset leaves room for the outer half of the 2 pixel focus ring.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;

    QColor off = m_hovered ? Theme::surfaceHover : Theme::surface;
    QColor on = m_hovered ? Theme::accentHover : Theme::accent;
    QColor fill;
    // A straight mix of the two colours, alpha included: 0 gives the off colour, 1 the on colour
    // and 0.5 the middle, so the track fades while the knob slides.
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * m_knobPosition,
                 off.greenF() + (on.greenF() - off.greenF()) * m_knobPosition,
                 off.blueF() + (on.blueF() - off.blueF()) * m_knobPosition,
                 off.alphaF() + (on.alphaF() - off.alphaF()) * m_knobPosition);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.4);
    painter.setPen(QPen(hasFocus() ? Theme::sky : Theme::border, hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobDiameter = track.height() - 6;
    // The knob keeps 3 pixels from the track on every side. At 40 x 22 the track is 38 x 20, the
    // knob 14 and the travel 18, so the knob's left edge runs from 4 to 22.
    const qreal travel = track.width() - knobDiameter - 6;
    const QRectF knob(track.left() + 3 + travel * m_knobPosition, track.top() + 3, knobDiameter, knobDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? Theme::text : Theme::hintText);
    painter.drawEllipse(knob);
}
