#include "gui/widgets/elided_paths.h"

#include <QtTest>

// Paths cut to a width: alone, and several on one line.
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
                // Folders from the middle go: the dated folder and the last stay.
                QVERIFY2(pieces[i].contains(QChar(0x2026)), qPrintable(pieces[i]));
                QVERIFY2(pieces[i].contains(QStringLiteral("/2025/")), qPrintable(pieces[i]));
                QVERIFY2(pieces[i].endsWith(paths[i].section(QLatin1Char('/'), -1)), qPrintable(pieces[i]));
            }
        }
    }

    // Each row: a path and what it becomes in exactly the width of that.
    void shortensWhereLeastIsLost_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        const QString film = QStringLiteral("/media/RAID-A/Projects/2026-12-16 Feature Film Day 14/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("room for all") << film << film;
        QTest::newRow("the mount folder goes first")
            << film << QStringLiteral("\u2026/RAID-A/Projects/2026-12-16 Feature Film Day 14/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("then the folders between")
            << film << QStringLiteral("\u2026/RAID-A/\u2026/2026-12-16 Feature Film Day 14/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("then the drive")
            << film << QStringLiteral("\u2026/2026-12-16 Feature Film Day 14/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("the dated folder keeps its date")
            << film << QStringLiteral("\u2026/2026-12-16 Feature\u2026/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("down to the date alone")
            << film << QStringLiteral("\u2026/2026-12-16\u2026/Card 01 of 04 (FX6 S-Log3)");
        QTest::newRow("then the last folder loses its middle")
            << film << QStringLiteral("\u2026/2026-12-16\u2026/Card 01\u2026S-Log3)");
        QTest::newRow("a date inside a name")
            << QStringLiteral("/srv/footage/Shoot of 20261216 at the lake/A001")
            << QStringLiteral("\u2026/\u202620261216\u2026/A001");
        QTest::newRow("year, month and day folders stay")
            << QStringLiteral("/mnt/backup/Photos/2026/12/16/EOS_DIGITAL")
            << QStringLiteral("\u2026/backup/\u2026/2026/12/16/EOS_DIGITAL");
        QTest::newRow("without a date the last folders stay longest")
            << QStringLiteral("/home/anna/Videos/Clients/Weddings/Anna and Ben/Second shooter")
            << QStringLiteral("\u2026/Weddings/Anna and Ben/Second shooter");
    }

    void shortensWhereLeastIsLost()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        const QString result = ElidedPaths::shorten(m_metrics, path, advance(shown));
        QCOMPARE(result, shown);
        // One pixel less and it loses more, still within the width.
        const QString less = ElidedPaths::shorten(m_metrics, path, advance(shown) - 1);
        QVERIFY2(advance(less) <= advance(shown) - 1, qPrintable(less));
    }
};

QTEST_MAIN(TestElidedPaths)
#include "tst_elided_paths.moc"
