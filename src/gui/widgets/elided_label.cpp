/*
 * Draws text that is cut to the widget's width instead of asking for more room. layoutLines() is
 * the core: painting, shownText() and the height calculations all take their lines from it, so
 * what is measured is what is drawn. Setters that can change the size call updateGeometry() as
 * well as update(); those for colour and elide mode only repaint.
 */
#include "gui/widgets/elided_label.h"

#include "gui/style/theme.h"
#include "gui/widgets/elided_paths.h"

#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(Theme::text)
    , m_pixelSize(Theme::fontBody)
{
    // The layout ignores the hint's width, so a long text can't push the parent wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    m_paths.clear();
    m_pathsPrefix.clear();
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setPaths(const QString &prefix, const QStringList &paths)
{
    const QString text = prefix + paths.join(ElidedPaths::separator);
    // Compares the parts too, because different splits into prefix and paths can join to the same
    // text.
    if (text == m_text && paths == m_paths && prefix == m_pathsPrefix)
        return;
    m_text = text;
    m_pathsPrefix = prefix;
    m_paths = paths;
    updateGeometry();
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    m_maxLines = qMax(1, lines);
    QSizePolicy policy = sizePolicy();
    // Layouts ask heightForWidth() only when the policy carries this flag; one line has the same
    // height at any width.
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setFontStyle(int pixelSize, QFont::Weight weight)
{
    m_pixelSize = pixelSize;
    m_weight = weight;
    updateGeometry();
    update();
}

QFont ElidedLabel::paintFont() const
{
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setWeight(m_weight);
    return f;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(paintFont());
    // Before the first layout there may be no width yet, so the lines are counted at 240 pixels.
    const int lines = m_maxLines > 1 ? layoutLines(width() > 0 ? width() : 240).size() : 1;
    // One pixel spare: eliding measures in fractions and would cut a text
    // that exactly fills its rounded width.
    return {metrics.horizontalAdvance(m_text) + 1, qMax(1, int(lines)) * metrics.lineSpacing()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(paintFont()).lineSpacing()};
}

int ElidedLabel::heightForWidth(int width) const
{
    return qMax<qsizetype>(1, layoutLines(width).size()) * QFontMetrics(paintFont()).lineSpacing();
}

QStringList ElidedLabel::layoutLines(int width) const
{
    const QFontMetrics metrics(paintFont());
    // Paths take precedence over the line limit and the elide mode: they always make one line, and
    // the prefix stays whole while the paths share the remaining width.
    if (!m_paths.isEmpty())
        return {m_pathsPrefix
                + ElidedPaths::fit(metrics, m_paths, ElidedPaths::separator, qMax(0, width - metrics.horizontalAdvance(m_pathsPrefix)))};
    if (m_maxLines == 1 || width <= 0)
        return {metrics.elidedText(m_text, m_elideMode, qMax(0, width))};

    QTextLayout layout(m_text, paintFont());
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2 the first line wraps normally and the second takes everything from its
        // start onwards. It is cut at the right whatever m_elideMode says, as that applies to
        // single lines.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes all the rest, cut to fit.
            lines.append(metrics.elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Drops the space at which the line was wrapped.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(paintFont());
    const int lineHeight = QFontMetrics(paintFont()).lineSpacing();
    const QStringList lines = layoutLines(width());
    // A single line sits in the middle of whatever height the layout gives.
    int y = lines.size() == 1 ? (height() - lineHeight) / 2 : 0;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
