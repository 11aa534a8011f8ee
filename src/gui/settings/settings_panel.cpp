#include "gui/settings/settings_panel.h"

#include "gui/style/acrylic_background.h"
#include "gui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A cross drawn with two strokes, for the close button.
QIcon crossIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::text, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(22, 22));
    painter.drawLine(QPointF(22, 10), QPointF(10, 22));
    return QIcon(pixmap);
}

} // namespace

SettingsPanel::SettingsPanel(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea)
    , m_close(new QToolButton)
{
    setObjectName(QStringLiteral("settingsPanel"));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Settings"));
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(Theme::fontTitle));
    m_close->setObjectName(QStringLiteral("closeSettingsButton"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setIcon(crossIcon());
    m_close->setIconSize(QSize(16, 16));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_close);
    layout->addLayout(header);

    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    // 340 wide: 16 each side around the 300-wide content and its scroll bar.
    m_acrylic = new AcrylicBackground(column, 16, this);
    m_acrylic->setObjectName(QStringLiteral("settingsAcrylic"));
    // Darker than the card's glass: this panel lies over busy content.
    m_acrylic->setTint(QColor(0x0F, 0x12, 0x1A, 175));
    connect(m_close, &QToolButton::clicked, this, &SettingsPanel::closeRequested);
}

void SettingsPanel::setContent(QWidget *content)
{
    m_content = content;
    m_scroll->setWidget(content);
}

void SettingsPanel::setBackdropSource(const BackdropSource *source)
{
    m_acrylic->setBackdropSource(source);
}

void SettingsPanel::resizeEvent(QResizeEvent *)
{
    m_acrylic->setGeometry(rect());
}
