#pragma once

#include <QColor>
#include <QWidget>

// A label that cuts its text with an ellipsis at its width, on one line or on
// up to maxLines lines (word-wrapped). QLabel cannot elide.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // Pixel size and weight of the font.
    void setFontStyle(int pixelSize, QFont::Weight weight = QFont::Normal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    int m_maxLines = 1;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
