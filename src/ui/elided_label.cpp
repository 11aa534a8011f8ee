/*
 * Draws text that gives way to the space it gets: the width comes from the layout, the height from
 * the font and the line limit. Setters that affect the height call updateGeometry(), so the layout
 * asks for the hint again. Eliding happens at paint time, so a resize needs no stored result to be
 * refreshed.
 */
#include "ui/elided_label.h"

#include "ui/theme.h"

#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(Theme::text)
{
    // Ignored lets the layout set the width without regard to the text's length; Fixed holds the
    // height to the hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    // At least one line, since zero would give no height and draw nothing.
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setFontStyle(int pixelSize, QFont::Weight weight)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    setFont(f);
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Reserves the full number of lines even for short text, so the height does not jump when the
    // text changes.
    return {metrics.horizontalAdvance(m_text), metrics.lineSpacing() * m_maxLines};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label, and the ellipsis then takes over.
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    const QFontMetrics metrics(font());
    if (m_maxLines == 1) {
        painter.drawText(rect(), int(m_alignment), metrics.elidedText(m_text, Qt::ElideRight, width()));
        return;
    }
    // Lay the text out line by line; the last allowed line takes the rest,
    // elided.
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    for (int lineIndex = 0; lineIndex < m_maxLines; ++lineIndex) {
        QTextLine line = layout.createLine();
        // The text ran out before the line limit was reached.
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        const bool last = lineIndex == m_maxLines - 1;
        const QString rest = m_text.mid(line.textStart());
        // The rest is measured, not just this line. With two lines allowed and the second starting
        // at character 30, everything from 30 on must fit the width; otherwise it is drawn elided.
        if (last && metrics.horizontalAdvance(rest) > width()) {
            painter.drawText(QPoint(0, y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width()));
            break;
        }
        const QString piece = m_text.mid(line.textStart(), line.textLength());
        // drawText() takes the baseline at a point, hence the ascent. Trimming drops the space
        // left where the line was wrapped.
        painter.drawText(QPoint(0, y + metrics.ascent()), piece.trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}
