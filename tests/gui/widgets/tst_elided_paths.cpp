#include "gui/widgets/elided_paths.h"

#include <QtTest>

// Several paths on one line, each cut in its middle.
class TestElidedPaths : public QObject
{
    Q_OBJECT

private:
    const QFontMetrics m_metrics{QFont()};
    const QString m_long = QStringLiteral("/media/an-external-drive/Productions/2025/Client/Day 01/CARD_A001");
    const QString m_short = QStringLiteral("/mnt/b");

    int advance(const QString &text) const { return m_metrics.horizontalAdvance(text); }

private slots:
    void fitsTheWidth_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("whole"); // paths shown uncut
        const QStringList both{m_long, m_short};
        const int separator = advance(ElidedPaths::separator);
        QTest::newRow("room for all") << both << advance(m_long) + separator + advance(m_short) + 2 << both;
        QTest::newRow("the short one stays whole") << both << advance(m_short) * 6 << QStringList{m_short};
        QTest::newRow("both cut") << QStringList{m_long, m_long + "2"} << advance(m_long) << QStringList{};
        QTest::newRow("one path") << QStringList{m_long} << advance(m_long) / 2 << QStringList{};
    }

    void fitsTheWidth()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, width);
        QFETCH(QStringList, whole);
        const QString line = ElidedPaths::fit(m_metrics, paths, ElidedPaths::separator, width);
        QVERIFY2(advance(line) <= width, qPrintable(line));
        const QStringList pieces = line.split(ElidedPaths::separator);
        QCOMPARE(pieces.size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (whole.contains(paths[i])) {
                QCOMPARE(pieces[i], paths[i]);
            } else {
                // Cut in the middle: the drive and the last folder's end stay.
                QVERIFY2(pieces[i].contains(QChar(0x2026)), qPrintable(pieces[i]));
                QVERIFY(pieces[i].startsWith(paths[i].left(2)));
                QVERIFY(pieces[i].endsWith(paths[i].right(1)));
            }
        }
    }
};

QTEST_MAIN(TestElidedPaths)
#include "tst_elided_paths.moc"
