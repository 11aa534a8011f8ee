/*
 * Turns a list of notices into rows of icon, text and optional close button on an amber panel.
 * setNotices() is the entry point: it compares the new list with the stored one, throws away the
 * old rows and has makeRow() build new ones. A click on a close button only emits dismissed() with
 * the notice's id. The row stays until the owner calls setNotices() with a list that lacks it.
 */
#include "gui/home/notice_banner.h"

#include "gui/style/icons.h"
#include "gui/style/theme.h"
#include "gui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int iconSize = 16;
constexpr int closeDiameter = 24;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QPixmap iconPixmap(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    // The pixmap is sized in device pixels, while the painter works in logical ones once the ratio
    // is set. At a ratio of 1.5 it holds 24 by 24 pixels and is still drawn as 16 by 16.
    QPixmap pixmap(QSize(iconSize, iconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap starts with undefined content, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paint(painter, Icons::Shape::alert, QRectF(0, 0, iconSize, iconSize), Theme::amber);
    return pixmap;
}

} // namespace

NoticeBanner::NoticeBanner(QWidget *parent)
    : QFrame(parent)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("noticeBanner"));
    m_rows->setContentsMargins(Theme::spaceM, Theme::spaceXs, Theme::spaceXs, Theme::spaceXs);
    m_rows->setSpacing(Theme::spaceXs / 2);
    hide();
}

void NoticeBanner::setNotices(const QList<Notice> &notices)
{
    // Notices compare by id, text and dismissible flag, and their order counts too. An equal list
    // keeps the existing rows, and with them any text the user has selected.
    if (notices == m_notices)
        return;
    m_notices = notices;
    // Later: the click that asked for this may still be running in a row.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // among the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands over the layout item, and deleting that does not delete the widget it
        // refers to.
        delete item;
    }
    for (const Notice &notice : notices)
        m_rows->addWidget(makeRow(notice));
    setVisible(!notices.isEmpty());
    updateGeometry();
}

QWidget *NoticeBanner::makeRow(const Notice &notice)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("notice"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::spaceS);

    auto *text = new QLabel(notice.text, row);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setWordWrap(true);
    // The kept file's name is something the user may want to copy.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(withAlpha(Theme::text, 217))));

    // As tall as the first line of text, so the mark sits beside it however the text wraps.
    auto *icon = new QLabel(row);
    icon->setPixmap(iconPixmap(this));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(iconSize, text->fontMetrics().height());
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);

    if (notice.dismissible) {
        auto *close = new IconButton(Icons::Shape::cross, Theme::secondaryText, tr("Dismiss"), row);
        close->setObjectName(QStringLiteral("dismissNotice"));
        close->setDiameter(closeDiameter);
        // The id is captured by value because the notice reference does not outlive the building
        // of the row.
        connect(close, &QAbstractButton::clicked, this, [this, id = notice.id] { emit dismissed(id); });
        layout->addWidget(close, 0, Qt::AlignTop);
    } else {
        // Lines without a close button end where the others' text ends.
        layout->addSpacing(closeDiameter);
    }
    return row;
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(Theme::amber, 80), 1));
    painter.setBrush(withAlpha(Theme::amber, 22));
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusTile - 4, Theme::radiusTile - 4);
}
