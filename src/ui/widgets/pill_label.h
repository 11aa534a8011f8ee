#pragma once

#include <QColor>
#include <QWidget>

// A small fully rounded label: count pills, status chips, badges.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    Style m_style = Style::filled;
};
