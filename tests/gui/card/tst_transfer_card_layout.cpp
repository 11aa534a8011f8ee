/*
 * Checks how a flow layout places fixed-size blocks and how an eliding label derives its height
 * from a width. The wrapping test runs once per data row, building a fresh host and three blocks
 * each time. Geometry is set and read directly, so no window is shown.
 */
#include "gui/widgets/elided_label.h"
#include "gui/widgets/flow_layout.h"

#include <QtTest>

namespace {

// A widget of one fixed preferred size.
class Block : public QWidget
{
public:
    Block(QSize size, QWidget *parent)
        : QWidget(parent)
        , m_size(size)
    {
    }
    // A plain QWidget without a layout has an invalid size hint, so the blocks must supply one.
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

class TestTransferCardLayout : public QObject
{
    Q_OBJECT

private slots:
    void flowWrapsOntoFurtherLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        // Three blocks 60 wide and 20 high, 6 apart.
        QTest::newRow("one line") << 200 << QList<QPoint>{{0, 0}, {66, 0}, {132, 0}} << 20;
        // 3 * 60 + 2 * 6 = 192: no gap counts after the last block.
        QTest::newRow("exactly fits") << 192 << QList<QPoint>{{0, 0}, {66, 0}, {132, 0}} << 20;
        // One pixel short, so the third block starts at y = 20 + 6 = 26 and the height is 26 + 20
        // = 46.
        QTest::newRow("third wraps") << 191 << QList<QPoint>{{0, 0}, {66, 0}, {0, 26}} << 46;
        QTest::newRow("one per line") << 70 << QList<QPoint>{{0, 0}, {0, 26}, {0, 52}} << 72;
    }

    void flowWrapsOntoFurtherLines()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        QWidget host;
        auto *flow = new FlowLayout(&host, 6, 6);
        QList<QWidget *> blocks;
        for (int i = 0; i < 3; ++i) {
            blocks.append(new Block(QSize(60, 20), &host));
            flow->addWidget(blocks.last());
        }
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(blocks[i]->geometry().topLeft(), positions[i]);
    }

    void flowClearDeletesWidgets()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host);
        QPointer<QWidget> block = new Block(QSize(10, 10), &host);
        flow->addWidget(block);
        flow->clear();
        QCOMPARE(flow->count(), 0);
        // No events run after clear(), so this passes only if the widget is deleted at once, not
        // through deleteLater().
        QVERIFY(block.isNull());
    }

    void elidedLabelKeepsToItsLines()
    {
        ElidedLabel label(QStringLiteral("Base: /Volumes/Media/Clients/Weddings/2025 \u2022 Sort: Date \u2022 "
                                         "Ext: .cr3, .arw, .jpg, .mp4\u2026"));
        QVERIFY(!label.hasHeightForWidth());
        label.setMaxLines(2);
        QVERIFY(label.hasHeightForWidth());
        const int line = label.heightForWidth(2000); // fits on one line
        // With a zero line height the comparisons below could pass as 0 == 0.
        QVERIFY(line > 0);
        QCOMPARE(label.heightForWidth(200), 2 * line);
        QCOMPARE(label.heightForWidth(40), 2 * line); // cut after two lines, never more
    }
};

QTEST_MAIN(TestTransferCardLayout)
#include "tst_transfer_card_layout.moc"
