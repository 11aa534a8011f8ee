/*
 * Pairs a switch with a sentence describing its current state, and keeps the two in step. The
 * switch holds the only copy of the value; the sentence is picked again from the stored pair
 * whenever the value or the pair changes. A flip by the user goes out through changed(), while
 * setValue() and setSentences() update the row silently.
 */
#include "gui/settings/toggle_tile.h"

#include "gui/style/theme.h"
#include "gui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ToggleTile::ToggleTile(const QString &title, const QString &onText, const QString &offText, QWidget *parent)
    : QFrame(parent)
    , m_onText(onText)
    , m_offText(offText)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(offText, this))
    , m_switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("toggleTile"));
    setProperty("role", "settingsBox");
    m_title->setObjectName(QStringLiteral("toggleTitle"));
    m_title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(QStringLiteral("toggleSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(
        QStringLiteral("font-size: %1px; color: %2;").arg(Theme::fontSecondary + 1).arg(Theme::css(Theme::secondaryText)));
    // The visible title is a separate label, so assistive tools need the name on the switch
    // itself.
    m_switch->setAccessibleName(title);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(text, 1);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);

    // The sentence must change before changed() goes out: an owner that refuses "on" may call
    // setValue(false) during the emit, and setting the text afterwards would put m_onText back
    // beside a switch that is off.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_subtitle->setText(on ? m_onText : m_offText);
        emit changed(on);
    });
}

void ToggleTile::setValue(bool on)
{
    // The blocker keeps toggled() from reaching the constructor's lambda, so the owner gets no
    // echo of its own value; the sentence is therefore set by hand below.
    if (m_switch->isChecked() != on) {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(on);
    }
    m_subtitle->setText(on ? m_onText : m_offText);
}

bool ToggleTile::value() const
{
    return m_switch->isChecked();
}

QString ToggleTile::title() const
{
    return m_title->text();
}

void ToggleTile::setSentences(const QString &onText, const QString &offText)
{
    m_onText = onText;
    m_offText = offText;
    m_subtitle->setText(value() ? m_onText : m_offText);
}

QString ToggleTile::subtitle() const
{
    return m_subtitle->text();
}
