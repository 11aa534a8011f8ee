#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A small fully rounded label: count pills, status chips, badges. Given less
// room than its text needs, it elides the text.
// Outlined: text and border in the accent colour over a faint tint of it.
// Filled: a faint white surface with a thin border and light text.
class PillLabel : public QWidget
{
    Q_OBJECT

public:
    enum class Style { filled, outlined };

    explicit PillLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    // Switches to the outlined look in `color`.
    void setColor(const QColor &color);
    void setStyle(Style style);
    void setFontPixelSize(int pixels);

    // The look of the widget, for places that paint a pill themselves (item
    // delegates); `painter`'s font sets the text size.
    static QSize sizeFor(const QString &text, const QFont &font);
    static void paint(QPainter &painter, const QRect &rect, const QString &text, Style style, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont pillFont() const;

    QString m_text;
    int m_pixelSize = 11;
    QColor m_color;
    Style m_style = Style::filled;
};
