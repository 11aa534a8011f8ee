#include "gui/style/acrylic_background.h"

#include "gui/style/image_blur.h"
#include "gui/style/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr qreal shadowBlurRadius = 14.0;
const QColor fallbackFill{0x12, 0x16, 0x20, 235};
}

AcrylicBackground::AcrylicBackground(QWidget *content, int innerMargin, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_radius(Theme::radiusCard)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargins() + QMargins(innerMargin, innerMargin, innerMargin, innerMargin));
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
}

QMargins AcrylicBackground::shadowMargins()
{
    // Deeper below: the light falls from above.
    return {12, 8, 12, 18};
}

QRect AcrylicBackground::outerRect(const QRect &panel)
{
    return panel.marginsAdded(shadowMargins());
}

QRect AcrylicBackground::panelRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

void AcrylicBackground::setBackdropSource(const BackdropSource *source)
{
    m_source = source;
    m_blurCache = {};
    update();
}

void AcrylicBackground::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void AcrylicBackground::setCornerRadius(int radius)
{
    m_radius = radius;
    m_shadowCache = {};
    update();
}

QSize AcrylicBackground::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QWidget::sizeHint();
}

QSize AcrylicBackground::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QWidget::minimumSizeHint();
}

void AcrylicBackground::resizeEvent(QResizeEvent *event)
{
    m_shadowCache = {};
    QWidget::resizeEvent(event);
}

const QImage &AcrylicBackground::shadowImage()
{
    if (m_shadowCache.size() == size())
        return m_shadowCache;
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(QRectF(panelRect()).translated(0, 5).adjusted(2, 2, -2, -2), m_radius, m_radius);
    }
    m_shadowCache = ImageBlur::gaussian(image, shadowBlurRadius);
    return m_shadowCache;
}

QImage AcrylicBackground::blurredBackdrop(const QRect &panel)
{
    if (!m_source)
        return {};
    QWidget *origin = m_source->backdropWidget();
    if (!origin || !(origin == this || origin->isAncestorOf(this)))
        return {};
    const QRect inOrigin(mapTo(origin, panel.topLeft()), panel.size());
    const quint64 version = m_source->backdropVersion();
    if (!m_blurCache.isNull() && inOrigin == m_blurCacheRect && version == m_blurCacheVersion)
        return m_blurCache;

    // Blur a margin around the panel too, so its edges take in what lies
    // just beside it instead of a clamped border.
    const QImage backdrop = m_source->backdropImage();
    const int pad = qRound(blurRadius);
    const QRect source = inOrigin.adjusted(-pad, -pad, pad, pad).intersected(backdrop.rect());
    if (source.isEmpty())
        return {};
    const QImage blurred = ImageBlur::gaussian(backdrop.copy(source), blurRadius);
    m_blurCache = blurred.copy(inOrigin.translated(-source.topLeft()));
    m_blurCacheRect = inOrigin;
    m_blurCacheVersion = version;
    return m_blurCache;
}

void AcrylicBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, shadowImage());

    const QRect panel = panelRect();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(panel), m_radius, m_radius);

    painter.save();
    painter.setClipPath(shape);
    const QImage behind = blurredBackdrop(panel);
    if (behind.isNull())
        painter.fillRect(panel, fallbackFill);
    else
        painter.drawImage(panel, behind);
    if (m_tint.alpha() > 0)
        painter.fillRect(panel, m_tint);
    painter.fillRect(panel, Theme::glassFill);
    // A faint sheen towards the top edge, as on glass lit from above.
    QLinearGradient sheen(panel.topLeft(), panel.bottomLeft());
    sheen.setColorAt(0.0, Theme::glassSheen);
    sheen.setColorAt(0.35, QColor(255, 255, 255, 0));
    painter.fillRect(panel, sheen);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::border, 1));
    painter.drawRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
