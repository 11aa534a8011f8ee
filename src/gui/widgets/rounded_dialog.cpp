/*
 * Draws a frameless dialog's panel and handles the dragging that a system frame would offer. The
 * constructor asks the compositor check once and settles how the corners are made: a translucent
 * background, or a mask cut anew at each resize. The mouse handlers share m_dragging and
 * m_dragOffset from press to release.
 */
#include "gui/widgets/rounded_dialog.h"

#include "gui/style/compositor.h"
#include "gui/style/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/styled_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RoundedDialog::RoundedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_maskCorners(!Compositor::translucentWindowsAvailable())
{
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground, !m_maskCorners);
}

QLabel *RoundedDialog::makeTitle(const QString &text, QWidget *parent)
{
    QLabel *title = makeStyledLabel(text, Theme::fontTitle + 2, QFont::Bold, Theme::text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    return title;
}

void RoundedDialog::addTitleRow(QBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    // The title is read once, so setWindowTitle() has to come before this call. The stretch of 1
    // pushes the cross to the far end.
    header->addWidget(makeTitle(windowTitle(), this), 1);
    auto *closeButton = new IconButton(Icons::Shape::cross, Theme::secondaryText, tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(closeButton);
    layout->addLayout(header);
}

void RoundedDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_maskCorners)
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), Theme::radiusDialog, Theme::radiusDialog);
    // A mask has a fixed shape, so it must be rebuilt for each new size; its edge runs on whole
    // pixels, without smoothing.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void RoundedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::border, 1));
    painter.setBrush(Theme::dialogBackground);
    painter.drawRoundedRect(panel, Theme::radiusDialog, Theme::radiusDialog);
}

void RoundedDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Where the pointer sits within the window: pressed at (130, 110) with the window at (100,
        // 100), the offset is (30, 10), and a move to (150, 115) puts the window at (120, 105).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void RoundedDialog::mouseMoveEvent(QMouseEvent *event)
{
    // The held button is checked as well, so a release that never arrived here cannot leave the
    // window following the pointer.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void RoundedDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
