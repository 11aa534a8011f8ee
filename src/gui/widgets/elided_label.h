#pragma once

#include <QWidget>

// Text on at most `maxLines` lines, wrapped at word boundaries and cut with
// "…" where it does not fit. Unlike QLabel it never widens its parent to fit
// a long path.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // What the label shows at its width, lines apart by '\n'.
    QString shownText() const { return layoutLines(width()).join(QLatin1Char('\n')); }
    void setText(const QString &text);
    void setMaxLines(int lines);
    // Where a single line loses its text; paths read best cut in the middle.
    void setElideMode(Qt::TextElideMode mode);
    // One line of `prefix` and then `paths` apart, each cut in its middle
    // where they do not fit together (see ElidedPaths).
    void setPaths(const QString &prefix, const QStringList &paths);
    void setColor(const QColor &color);
    // Pixel size and weight in one call, as every use sets both.
    void setFontStyle(int pixelSize, QFont::Weight weight = QFont::Normal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines as painted at `width`, the last one elided when cut.
    QStringList layoutLines(int width) const;
    // The widget's family at our own size and weight: the application style
    // sheet sets one size on every widget, which would override setFont().
    QFont paintFont() const;

    QString m_text;
    // Set by setPaths(); then m_text is prefix and paths, uncut.
    QString m_pathsPrefix;
    QStringList m_paths;
    int m_maxLines = 1;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QColor m_color;
    int m_pixelSize;
    QFont::Weight m_weight = QFont::Normal;
};
