#include "gui/style/icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

Q_DECLARE_METATYPE(Icons::Shape)

// Every icon comes from an SVG file in the resource and takes the colour asked for.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void everyShapeDrawsInItsColour_data()
    {
        QTest::addColumn<Icons::Shape>("shape");
        for (const Icons::Shape shape : Icons::allShapes)
            QTest::newRow(qPrintable(Icons::resourcePath(shape))) << shape;
    }

    void everyShapeDrawsInItsColour()
    {
        QFETCH(Icons::Shape, shape);
        QVERIFY(QFile::exists(Icons::resourcePath(shape)));
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Icons::paint(painter, shape, QRectF(0, 0, 48, 48), QColor(0x22, 0xC5, 0x5E));
        painter.end();
        int inked = 0;
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Strong, bright pixels: the ink, not the dark fills some
                // icons use to hide what lies behind a part.
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 200 || std::max({pixel.red(), pixel.green(), pixel.blue()}) < 80)
                    continue;
                ++inked;
                if (pixel.green() > pixel.red() + 60 && pixel.green() > pixel.blue() + 60)
                    ++green;
            }
        }
        QVERIFY2(inked > 20, "the icon draws something");
        QVERIFY2(green * 2 > inked, "mostly in the asked colour");
    }

    void alphaFadesTheWholeIcon()
    {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Icons::paint(painter, Icons::Shape::bolt, QRectF(0, 0, 24, 24), QColor(255, 255, 255, 100));
        painter.end();
        int strongest = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                strongest = std::max(strongest, image.pixelColor(x, y).alpha());
        QVERIFY2(strongest > 60 && strongest <= 110, qPrintable(QString::number(strongest)));
    }

    void iconHasBothModes()
    {
        const QIcon icon = Icons::icon(Icons::Shape::gear, Qt::white, 16);
        QVERIFY(!icon.pixmap(16, 16, QIcon::Normal).isNull());
        const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(16, 16, QIcon::Disabled).toImage();
        QVERIFY(normal != disabled);
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
