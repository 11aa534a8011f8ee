#pragma once

#include <QImage>
#include <QMargins>
#include <QWidget>

// Something that paints the layers lying behind frosted panels: an image that
// covers backdropWidget() in its coordinates. The version changes whenever
// the image does, so panels know when to blur again.
class BackdropSource
{
public:
    virtual ~BackdropSource() = default;
    virtual QWidget *backdropWidget() const = 0;
    virtual QImage backdropImage() const = 0;
    virtual quint64 backdropVersion() const = 0;
};

// A backdrop held as a finished image, replaced as a whole.
class StoredBackdrop : public BackdropSource
{
public:
    explicit StoredBackdrop(QWidget *widget)
        : m_widget(widget)
    {
    }
    QWidget *backdropWidget() const override { return m_widget; }
    QImage backdropImage() const override { return m_image; }
    quint64 backdropVersion() const override { return m_version; }
    void setImage(const QImage &image)
    {
        m_image = image;
        ++m_version;
    }

private:
    QWidget *m_widget;
    QImage m_image;
    quint64 m_version = 0;
};

// A frosted-glass panel around a content widget: a Gaussian blur of what lies
// behind it, a faint light fill, a thin light border, rounded corners and a
// soft shadow. The shadow is painted inside the widget, in shadowMargins()
// around the visible panel; hosts place the widget with outerRect().
class AcrylicBackground : public QWidget
{
    Q_OBJECT

public:
    AcrylicBackground(QWidget *content, int innerMargin, QWidget *parent = nullptr);

    // How far what lies behind is blurred.
    static constexpr qreal blurRadius = 36.0;

    static QMargins shadowMargins();
    // The widget geometry that shows the visible panel at `panel`.
    static QRect outerRect(const QRect &panel);

    QWidget *content() const { return m_content; }
    // The visible panel in this widget's coordinates.
    QRect panelRect() const;

    void setBackdropSource(const BackdropSource *source);
    // An extra colour laid over the blur, for panels that sit over busy content.
    void setTint(const QColor &tint);
    void setCornerRadius(int radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage blurredBackdrop(const QRect &panel);
    const QImage &shadowImage();

    QWidget *m_content;
    const BackdropSource *m_source = nullptr;
    QColor m_tint = Qt::transparent;
    int m_radius;
    QImage m_blurCache;
    QRect m_blurCacheRect;
    quint64 m_blurCacheVersion = 0;
    QImage m_shadowCache;
};
