#include "gui/home/home_backdrop.h"
#include "gui/home/home_layout.h"
#include "gui/style/acrylic_background.h"
#include "gui/style/image_blur.h"
#include "gui/style/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QtTest>

#include <cmath>

namespace {

// WCAG 2 relative luminance of an opaque colour.
double luminance(const QColor &colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` (with its alpha) laid over the opaque `under`.
QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    const auto mix = [a](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

// The lightest spot of the card's glass: the home backdrop with the glow
// behind the card, blurred as the glass blurs it, under the glass's fill and
// the sheen at its top edge.
QColor lightestGlass()
{
    const QSize size(1500, 950);
    const QRectF glow(QPointF(size.width() / 2.0 - HomeLayout::glowWidth / 2.0,
                              size.height() / 2.0 - HomeLayout::glowHeight / 2.0),
                      QSizeF(HomeLayout::glowWidth, HomeLayout::glowHeight));
    const QImage backdrop = ImageBlur::gaussian(HomeBackdrop::render(size, glow), AcrylicBackground::blurRadius)
                                .convertToFormat(QImage::Format_RGB32);
    QColor lightest = Theme::backgroundBottom;
    for (int y = int(glow.top()); y < int(glow.bottom()); y += 2) {
        for (int x = int(glow.left()); x < int(glow.right()); x += 2) {
            const QColor pixel = backdrop.pixelColor(x, y);
            if (luminance(pixel) > luminance(lightest))
                lightest = pixel;
        }
    }
    return over(Theme::glassSheen, over(Theme::glassFill, lightest));
}

} // namespace

// Every text colour of the palette against every background it is drawn on,
// by the WCAG contrast ratio: at least 4.5:1 for body text.
class TestTextContrast : public QObject
{
    Q_OBJECT

private slots:
    void textIsReadableOnEveryBackground_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        using Ink = std::pair<const char *, QColor>;
        const QList<Ink> greys{{"text", Theme::text}, {"secondary", Theme::secondaryText},
                               {"hint and placeholder", Theme::hintText}};
        // The first four are the ones the card's glass holds.
        const QList<Ink> accents{{"sky", Theme::sky},     {"light blue", Theme::lightBlue}, {"green", Theme::green},
                                 {"amber", Theme::amber}, {"red", Theme::red},             {"orange", Theme::orange}};
        const auto addRows = [](const QList<Ink> &inks, const QString &ground, const QColor &background) {
            for (const auto &[ink, colour] : inks)
                QTest::addRow("%s on %s", ink, qPrintable(ground)) << over(colour, background) << background;
        };
        // Lists, rows and settings lie on the window and the dialogs; fields,
        // menus and rows on them as tiles, lighter when hovered. Every colour
        // is drawn there.
        for (const auto &[name, base] : {std::pair{QStringLiteral("dialog"), Theme::dialogBackground},
                                         std::pair{QStringLiteral("window"), Theme::backgroundTop}}) {
            for (const auto &[ground, background] :
                 {std::pair{name, base}, std::pair{name + QStringLiteral(", tile"), over(Theme::surface, base)},
                  std::pair{name + QStringLiteral(", hovered tile"), over(Theme::surfaceHover, base)}}) {
                addRows(greys, ground, background);
                addRows(accents, ground, background);
            }
        }
        // The card's glass holds the greys everywhere (placeholders in its
        // fields and menus), and the accents of its notes, tags and card rows
        // on the glass itself.
        const QColor glass = lightestGlass();
        addRows(greys, QStringLiteral("card glass over the glow"), glass);
        addRows(accents.first(4), QStringLiteral("card glass over the glow"), glass);
        addRows(greys, QStringLiteral("card glass over the glow, tile"), over(Theme::surface, glass));
        addRows(greys, QStringLiteral("card glass over the glow, hovered tile"), over(Theme::surfaceHover, glass));
    }

    void textIsReadableOnEveryBackground()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const double ratio = contrast(text, background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1 (%2 on %3)")
                                              .arg(ratio, 0, 'f', 2)
                                              .arg(text.name(), background.name())));
    }

    // The rows above take placeholders in the hint colour: so does the theme.
    void placeholdersUseTheHintColour()
    {
        Theme::apply(*qApp);
        QCOMPARE(qApp->palette().color(QPalette::PlaceholderText), Theme::hintText);
        QCOMPARE(qApp->palette().color(QPalette::Disabled, QPalette::Text), Theme::hintText);
    }

    // The formula itself, on values everyone knows.
    void contrastFormula()
    {
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrast(QColor(0x77, 0x77, 0x77), Qt::white) * 100), 448);
        QCOMPARE(over(QColor(255, 255, 255, 115), QColor(0, 0, 0)), QColor(115, 115, 115));
    }
};

QTEST_MAIN(TestTextContrast)
#include "tst_text_contrast.moc"
