// When a roll may be formatted: every clip with enough verified copies on
// enough drives, and otherwise what is missing, in words.

#include "core/catalog/catalog_rule.h"

#include <QtTest>

using Coverage = QList<CatalogQueries::ClipCoverage>;

class TestCatalogRule : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("drives");
        QTest::addColumn<Coverage>("clips");
        QTest::addColumn<QString>("reason"); // empty: the rule holds

        QTest::newRow("two copies on two drives") << 2 << 2 << Coverage{{"a", 2, 2}, {"b", 3, 2}} << "";
        QTest::newRow("two clips on one drive")
            << 2 << 2 << Coverage{{"a", 1, 1}, {"b", 1, 1}, {"c", 2, 2}} << "2 clips have one copy on one drive: needs a second drive";
        QTest::newRow("two copies on one drive")
            << 2 << 2 << Coverage{{"a", 2, 1}, {"b", 2, 2}} << "1 clip has two copies on one drive: needs a second drive";
        QTest::newRow("a clip with no copy")
            << 2 << 2 << Coverage{{"a", 0, 0}, {"b", 1, 1}}
            << "1 clip has no verified copy; 1 clip has one copy on one drive: needs two verified copies on two drives";
        QTest::newRow("three copies on two drives, one short")
            << 3 << 2 << Coverage{{"a", 2, 2}, {"b", 3, 2}} << "1 clip has two copies on two drives: needs one more verified copy";
        QTest::newRow("three on three drives from one")
            << 3 << 3 << Coverage{{"a", 1, 1}} << "1 clip has one copy on one drive: needs copies on two more drives";
        QTest::newRow("three copies on two drives from one")
            << 3 << 2 << Coverage{{"a", 1, 1}} << "1 clip has one copy on one drive: needs two more verified copies, on one more drive";
        QTest::newRow("one copy is enough") << 1 << 1 << Coverage{{"a", 1, 1}} << "";
        QTest::newRow("a roll without clips") << 2 << 2 << Coverage{} << "the catalog holds no clip of this roll";
    }

    void verdicts()
    {
        QFETCH(int, copies);
        QFETCH(int, drives);
        QFETCH(Coverage, clips);
        QFETCH(QString, reason);
        const FormatRule::Verdict verdict = FormatRule{copies, drives}.check(clips);
        QCOMPARE(verdict.met, reason.isEmpty());
        QCOMPARE(verdict.reason, reason);
    }
};

QTEST_GUILESS_MAIN(TestCatalogRule)
#include "tst_catalog_rule.moc"
