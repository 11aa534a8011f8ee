#include "gui/home/centered_card.h"
#include "gui/home/home_rules.h"
#include "gui/home/home_screen.h"
#include "gui/settings/settings_panel.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/style/acrylic_background.h"
#include "gui/style/image_blur.h"
#include "gui/queue/transfer_queue.h"
#include "support/temp_data_folder.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {
// The window size whose content area (inside the 22/18 margins) is `content`.
QSize windowFor(const QSize &content)
{
    return content + QSize(2 * HomeRules::horizontalMargin, 2 * HomeRules::verticalMargin);
}
}

class TestHomeScreen : public QObject
{
    Q_OBJECT

private:
    TestSupport::TempDataFolder m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
    }

    void compactRule_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1000x700 wide") << QSize(1000, 700) << false;
        QTest::newRow("1000x600 compact: too low") << QSize(1000, 600) << true;
        QTest::newRow("1100x500 wide: 1050 or more") << QSize(1100, 500) << false;
        QTest::newRow("1050x300 wide: exactly 1050") << QSize(1050, 300) << false;
        QTest::newRow("1049x679 compact") << QSize(1049, 679) << true;
        QTest::newRow("850x2000 compact: narrow at any height") << QSize(850, 2000) << true;
        QTest::newRow("900x680 wide: both thresholds met") << QSize(900, 680) << false;
        QTest::newRow("899x680 compact") << QSize(899, 680) << true;
        QTest::newRow("900x679 compact") << QSize(900, 679) << true;
    }

    void compactRule()
    {
        QFETCH(QSize, available);
        QFETCH(bool, compact);
        QCOMPARE(HomeRules::isCompact(available), compact);
    }

    void contentRect_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("content");
        QTest::newRow("margins taken off") << QSize(1000, 800) << QRect(22, 18, 956, 764);
        QTest::newRow("at most 1200 wide, centred") << QSize(1600, 900) << QRect(200, 18, 1200, 864);
        QTest::newRow("exactly 1200 inside") << QSize(1244, 736) << QRect(22, 18, 1200, 700);
    }

    void contentRect()
    {
        QFETCH(QSize, window);
        QFETCH(QRect, content);
        QCOMPARE(HomeRules::contentRect(window), content);
    }

    void shares()
    {
        QCOMPARE(HomeRules::wideShares(false).card, 6);
        QCOMPARE(HomeRules::wideShares(false).queue, 3);
        QCOMPARE(HomeRules::wideShares(true).card, 4);
        QCOMPARE(HomeRules::wideShares(true).queue, 5);
    }

    void sdStatusLine_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("fullCard");
        QTest::addColumn<QString>("presetName"); // empty: none
        QTest::addColumn<QString>("line");       // empty: no line
        QTest::newRow("remember, no preset, media folder")
            << true << false << false << QString() << QStringLiteral("SD automation: Remember preset \u2022 Preset not set \u2022 Media folder");
        QTest::newRow("auto-start, named, full card")
            << true << true << true << QStringLiteral("Card A") << QStringLiteral("SD automation: Auto-start \u2022 Card A \u2022 Full card");
        QTest::newRow("auto-start alone is enough")
            << false << true << false << QStringLiteral("X") << QStringLiteral("SD automation: Auto-start \u2022 X \u2022 Media folder");
        QTest::newRow("both off: no line") << false << false << true << QStringLiteral("Card A") << QString();
    }

    void sdStatusLine()
    {
        QFETCH(bool, remember);
        QFETCH(bool, autoStart);
        QFETCH(bool, fullCard);
        QFETCH(QString, presetName);
        QFETCH(QString, line);
        const auto name = presetName.isEmpty() ? std::nullopt : std::optional<QString>(presetName);
        const auto result = HomeRules::buildSdStatusLine(remember, autoStart, fullCard, name);
        QCOMPARE(result.has_value(), !line.isEmpty());
        if (result)
            QCOMPARE(*result, line);
    }

    void settingsPanelRect()
    {
        QCOMPARE(HomeRules::settingsPanelRect(QSize(1200, 800)), QRect(1200 - 22 - 340, 22, 340, 800 - 44));
    }

    void layoutFollowsSizeAndHistory()
    {
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        HomeScreen screen(store, engine);
        screen.resize(windowFor(QSize(1000, 700)));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!screen.isCompactLayout());
        QVERIFY(screen.queuePanel()->scrollsByItself());

        // Card share 6, queue share 3 of the height left after the 14 gap.
        const int available = 700 - HomeRules::sectionGap;
        QCOMPARE(screen.cardArea().height(), available * 6 / 9);
        QCOMPARE(screen.queueArea().height(), available - available * 6 / 9);
        QCOMPARE(screen.queueArea().top() - screen.cardArea().bottom() - 1, HomeRules::sectionGap);

        QSignalSpy toggled(screen.queuePanel(), &TransferQueuePanel::historyToggled);
        QTest::mouseClick(screen.queuePanel()->findChild<QWidget *>(QStringLiteral("historyHeader")), Qt::LeftButton);
        QCOMPARE(toggled.size(), 1);
        QVERIFY(screen.historyOpen());
        QCOMPARE(screen.cardArea().height(), available * 4 / 9);
        QCOMPARE(screen.queueArea().height(), available - available * 4 / 9);

        QTest::mouseClick(screen.queuePanel()->findChild<QWidget *>(QStringLiteral("historyHeader")), Qt::LeftButton);
        QVERIFY(!screen.historyOpen());
        QCOMPARE(screen.cardArea().height(), available * 6 / 9);

        // The card's frosted panel is never wider than 520.
        QVERIFY(screen.centeredCard()->acrylic()->panelRect().width() <= HomeRules::cardMaxWidth);

        screen.resize(windowFor(QSize(1000, 600)));
        QVERIFY(screen.isCompactLayout());
        QVERIFY(!screen.queuePanel()->scrollsByItself());
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("compactScroll"))->isVisible());
        // Card above the queue panel in one column.
        QVERIFY(screen.centeredCard()->isVisible());
        QVERIFY(screen.queueAcrylic()->isVisible());
        QVERIFY(screen.centeredCard()->mapTo(&screen, QPoint()).y() < screen.queueAcrylic()->mapTo(&screen, QPoint()).y());

        screen.resize(windowFor(QSize(1100, 500)));
        QVERIFY(!screen.isCompactLayout());
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("compactScroll"))->isVisible());
        QCOMPARE(screen.centeredCard()->parentWidget(), screen.findChild<QWidget *>(QStringLiteral("contentArea")));
    }

    void settingsPanelOpensOverContent()
    {
        PresetStore store;
        TransferEngine engine(TransferEngine::Options{.persistState = false});
        HomeScreen screen(store, engine);
        screen.resize(1200, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        SettingsPanel *panel = screen.settingsPanel();
        QVERIFY(!panel->isVisible());
        const QRect cardBefore = screen.cardArea();

        ShellValues values;
        values.showAdvanced = true;
        screen.setValues(values);
        QVERIFY(panel->isVisible());
        const QRect visible(panel->mapTo(&screen, panel->acrylic()->panelRect().topLeft()), panel->acrylic()->panelRect().size());
        QCOMPARE(visible, QRect(1200 - 22 - 340, 22, 340, 800 - 44));
        // The content neither moves nor shrinks.
        QCOMPARE(screen.cardArea(), cardBefore);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Settings"));

        QSignalSpy toggle(&screen, &HomeScreen::toggleAdvancedRequested);
        QToolButton *close = panel->closeButton();
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(toggle.size(), 1);

        values.showAdvanced = false;
        screen.setValues(values);
        QVERIFY(!panel->isVisible());
    }

    void blurSpreadsAndKeepsFlatAreas()
    {
        QImage flat(60, 40, QImage::Format_ARGB32_Premultiplied);
        flat.fill(QColor(40, 80, 120));
        const QImage flatBlurred = ImageBlur::gaussian(flat, 20);
        QCOMPARE(flatBlurred.size(), flat.size());
        QCOMPARE(flatBlurred.pixelColor(30, 20), QColor(40, 80, 120));
        QCOMPARE(flatBlurred.pixelColor(0, 0), QColor(40, 80, 120));

        // A hard black/white edge becomes a ramp: grey at the edge, still
        // near-black and near-white far from it.
        QImage edge(200, 20, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::black);
        for (int y = 0; y < 20; ++y)
            for (int x = 100; x < 200; ++x)
                edge.setPixelColor(x, y, Qt::white);
        const QImage edgeBlurred = ImageBlur::gaussian(edge, 12);
        const int middle = edgeBlurred.pixelColor(100, 10).red();
        QVERIFY2(middle > 60 && middle < 195, qPrintable(QString::number(middle)));
        QVERIFY(edgeBlurred.pixelColor(5, 10).red() < 10);
        QVERIFY(edgeBlurred.pixelColor(195, 10).red() > 245);
        QVERIFY(edgeBlurred.pixelColor(94, 10).red() < edgeBlurred.pixelColor(106, 10).red());
    }

    void acrylicBlursWhatLiesBehind()
    {
        QWidget host;
        host.resize(300, 200);
        StoredBackdrop backdrop(&host);
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        for (int y = 0; y < 200; ++y)
            for (int x = 150; x < 300; ++x)
                image.setPixelColor(x, y, Qt::white);
        backdrop.setImage(image);

        auto *panel = new AcrylicBackground(nullptr, 0, &host);
        panel->setBackdropSource(&backdrop);
        panel->setGeometry(AcrylicBackground::outerRect(QRect(50, 40, 200, 120)));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = panel->grab().toImage();
        const QPoint inPanel = panel->panelRect().topLeft();
        // Right at the edge (x = 150 in the host) the glass shows grey, not
        // the backdrop's hard black or white.
        const QColor atEdge = shot.pixelColor(inPanel + QPoint(100, 60));
        QVERIFY2(atEdge.red() > 50 && atEdge.red() < 210, qPrintable(atEdge.name()));
        QVERIFY(shot.pixelColor(inPanel + QPoint(10, 60)).red() < atEdge.red());
        QVERIFY(shot.pixelColor(inPanel + QPoint(190, 60)).red() > atEdge.red());
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
