#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/card/path_tile.h"
#include "gui/card/transfer_card.h"
#include "gui/home/centered_card.h"
#include "gui/home/detected_card_row.h"
#include "gui/home/detected_cards_view.h"
#include "gui/home/home_layout.h"
#include "gui/home/home_screen.h"
#include "gui/home/sd_status_line.h"
#include "gui/queue/active_job_list.h"
#include "gui/queue/active_tile.h"
#include "gui/queue/history_list.h"
#include "gui/queue/transfer_queue_panel.h"
#include "gui/settings/settings_panel.h"
#include "gui/style/acrylic_background.h"
#include "gui/style/image_blur.h"
#include "gui/style/theme.h"
#include "gui/widgets/pill_label.h"
#include "support/layout_check.h"
#include "support/temp_data_folder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using Arrangement = HomeLayout::Arrangement;
Q_DECLARE_METATYPE(HomeLayout::Arrangement)

namespace {

// The window size whose content area (inside the 22/18 margins) is `content`.
QSize windowFor(const QSize &content)
{
    return content + QSize(2 * HomeLayout::horizontalMargin, 2 * HomeLayout::verticalMargin);
}

// The part of `widget` not cut off by the panels and scroll areas around it,
// in its own coordinates.
QRect unclipped(QWidget *widget)
{
    return widget->visibleRegion().boundingRect();
}

bool fullyVisible(QWidget *widget)
{
    return widget->isVisible() && unclipped(widget) == widget->rect();
}

// Lets the store load its presets and the layouts take their final sizes.
bool settle(const PresetStore &store)
{
    if (!QTest::qWaitFor([&] { return store.isLoaded(); }))
        return false;
    // New children show through a queued call, then their layouts settle.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return true;
}

// Scrolls whichever scroll areas hold `widget` until it is in view.
void scrollTo(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(widget, 0, 0);
    }
}

QString tempFolder(const TestSupport::TempDataFolder &home, const QString &name)
{
    QDir().mkpath(home.path(name));
    return home.path(name);
}

// An empty home screen at the default size, loaded and laid out.
struct PlainHome
{
    PresetStore store;
    TransferEngine engine{TransferEngine::Options{.persistState = false}};
    HomeScreen screen{store, engine};

    bool show(const QSize &size = QSize(1200, 800))
    {
        screen.resize(size);
        screen.show();
        return QTest::qWaitForWindowExposed(&screen) && settle(store);
    }
};

// Cards in the computer, as the shell lists them: long names, long
// destinations, the first just inserted and asking.
QList<DetectedCard> detectedCards(int count)
{
    QList<DetectedCard> cards;
    for (int i = 0; i < count; ++i) {
        DetectedCard card;
        card.key = QStringLiteral("card%1").arg(i);
        card.name = QStringLiteral("EOS_DIGITAL %1 (Sony FX6, second camera, day fourteen)").arg(i + 1);
        card.bytesUsed = 48'000'000'000;
        card.bytesTotal = 128'000'000'000;
        card.folders = {QStringLiteral("DCIM"), QStringLiteral("PRIVATE/M4ROOT/CLIP")};
        card.presets = {{QStringLiteral("long"), QStringLiteral("Wedding day two, second shooter")}};
        card.presetId = QStringLiteral("long");
        card.destination = QStringLiteral("/media/RAID-A/Projects/2026-12-16 Feature Film Day 14/Card 0%1 of 04").arg(i + 1);
        card.backupDestinations = {QStringLiteral("/media/RAID-B/Projects/2026-12-16 Feature Film Day 14")};
        card.alreadyImported = i == 1 ? QStringLiteral("Already imported on 16 December 2026") : QString();
        card.state = DetectedCard::State::ready;
        card.asking = i == 0;
        // The first card cannot be ejected here (no UDisks2): its row says so.
        card.canEject = i > 0;
        cards.append(card);
    }
    return cards;
}

// A home screen loaded with the worst case: a long preset name with filters,
// the SD line, long paths, seven active jobs, a history with a failure,
// open, and `cardRows` camera cards above it all.
struct CrowdedHome
{
    PresetStore store;
    TransferEngine engine{TransferEngine::Options{.persistState = false}};
    HomeScreen screen{store, engine};
    DetectedCardsView *cards = new DetectedCardsView;

    CrowdedHome(const QSize &size, int cardRows = 0)
    {
        TransferPreset preset;
        preset.id = QStringLiteral("long");
        preset.name = QStringLiteral("Wedding day two, second shooter, card B, every RAW and every clip, no proxies");
        preset.baseDestinationPath = QStringLiteral("/media/archive/2025/weddings/anna-and-ben/second-shooter");
        preset.includeExtensions = {".cr3", ".arw", ".mp4", ".mov", ".wav"};
        preset.excludeFolders = {"proxy", "cache", "thumbnails"};
        store.addPreset(preset);
        store.selectPreset(preset.id);
        ShellValues values;
        values.settings.rememberSdPreset = true;
        values.settings.sdAutoStartNextTime = true;
        values.settings.rememberedPresetName = preset.name;
        screen.setValues(values);
        for (int i = 0; i < 7; ++i)
            engine.addJob({.source = QStringLiteral("/media/card%1/DCIM/100CANON").arg(i),
                           .destination = QStringLiteral("/media/archive/day%1").arg(i)});
        for (int i = 0; i < 3; ++i) {
            const QString id = engine.addJob({.source = QStringLiteral("/media/old%1").arg(i), .destination = QStringLiteral("/x")});
            engine.cancelJob(id);
        }
        screen.transferCard()->dropFolder(QStringLiteral("/media/CARD_A/PRIVATE/M4ROOT/CLIP"),
                                          TransferCard::PathTarget::source);
        screen.transferCard()->dropFolder(
            QStringLiteral("/media/RAID-A/Projects/2026-12-16 Feature Film Day 14/Card 01 of 04 (FX6 S-Log3)"),
            TransferCard::PathTarget::destination);
        screen.addNotice(cards);
        cards->setCards(detectedCards(cardRows));
        screen.resize(size);
        screen.show();
    }

    TransferQueuePanel *queue() { return screen.queuePanel(); }
    QWidget *button(const char *name) { return screen.transferCard()->findChild<QWidget *>(QString::fromLatin1(name)); }
};

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

private:
    // A fresh data folder per test: the stores write their files there.
    std::unique_ptr<TestSupport::TempDataFolder> m_home;

private slots:
    void initTestCase()
    {
        // Sizes are measured in the application's own look.
        Theme::apply(*qApp);
    }

    void init()
    {
        m_home = std::make_unique<TestSupport::TempDataFolder>();
        QVERIFY(m_home->isValid());
    }

    void cleanup() { m_home.reset(); }

    void arrangementRule_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<Arrangement>("arrangement");
        const int columnsFrom = HomeLayout::cardMinWidth + HomeLayout::sectionGap + HomeLayout::queueMinWidth;
        QTest::newRow("wide and tall: columns") << QSize(1156, 764) << Arrangement::columns;
        QTest::newRow("exactly wide enough") << QSize(columnsFrom, 600) << Arrangement::columns;
        QTest::newRow("one pixel too narrow") << QSize(columnsFrom - 1, 2000) << Arrangement::compact;
        QTest::newRow("too low for columns") << QSize(1200, HomeLayout::columnsMinHeight - 1) << Arrangement::compact;
        QTest::newRow("laptop 1366x700") << QSize(1200, 664) << Arrangement::columns;
        QTest::newRow("narrow") << QSize(436, 384) << Arrangement::compact;
    }

    void arrangementRule()
    {
        QFETCH(QSize, available);
        QFETCH(Arrangement, arrangement);
        QCOMPARE(HomeLayout::arrangementFor(available), arrangement);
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
        QCOMPARE(HomeLayout::contentRect(window), content);
    }

    void columns_data()
    {
        QTest::addColumn<int>("cardWanted");
        QTest::addColumn<bool>("queueShort");
        QTest::addColumn<int>("cardWidth");
        // In a content area 1156 wide.
        QTest::newRow("short paths: the regular width") << 300 << true << 520;
        QTest::newRow("longer paths widen the card") << 700 << true << 700;
        QTest::newRow("short queue: it keeps its narrowest") << 2000 << true << 1156 - 14 - 420;
        QTest::newRow("long queue: half the area") << 2000 << false << (1156 - 14) / 2;
        QTest::newRow("long queue, short paths") << 300 << false << 520;
    }

    void columns()
    {
        QFETCH(int, cardWanted);
        QFETCH(bool, queueShort);
        QFETCH(int, cardWidth);
        const HomeLayout::Columns columns = HomeLayout::columns(QRect(22, 18, 1156, 764), cardWanted, queueShort);
        QCOMPARE(columns.card, QRect(22, 18, cardWidth, 764));
        QCOMPARE(columns.queue, QRect(22 + cardWidth + 14, 18, 1156 - cardWidth - 14, 764));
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
        QTest::newRow("a name with a placeholder stays as typed")
            << true << false << false << QStringLiteral("%2 cam") << QStringLiteral("SD automation: Remember preset \u2022 %2 cam \u2022 Media folder");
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
        const auto result = SdStatusLine::build(remember, autoStart, fullCard, name);
        QCOMPARE(result.has_value(), !line.isEmpty());
        if (result)
            QCOMPARE(*result, line);
    }

    void settingsPanelRect()
    {
        QCOMPARE(HomeLayout::settingsPanelRect(QSize(1200, 800)), QRect(1200 - 22 - 340, 22, 340, 800 - 44));
    }

    void everyWindowSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("cardRows");
        QTest::addColumn<Arrangement>("arrangement");
        const QList<std::tuple<const char *, QSize, Arrangement>> sizes{
            {"1500x950", QSize(1500, 950), Arrangement::columns},
            {"1200x800 (default)", QSize(1200, 800), Arrangement::columns},
            {"1366x700 laptop", QSize(1366, 700), Arrangement::columns},
            {"800x900", QSize(800, 900), Arrangement::compact},
            {"480x420", QSize(480, 420), Arrangement::compact},
        };
        for (const auto &[name, size, arrangement] : sizes) {
            for (const int rows : {0, 1, 3}) {
                // Pinned card rows take height from the columns: three
                // leave the card too little to show its source beside the
                // queue on the lower windows.
                const bool tooLow = rows == 3 && size.height() <= 800;
                QTest::addRow("%s, %d card rows", name, rows)
                    << size << rows << (tooLow ? Arrangement::compact : arrangement);
            }
        }
    }

    void everyWindowSize()
    {
        QFETCH(QSize, window);
        QFETCH(int, cardRows);
        QFETCH(Arrangement, arrangement);
        CrowdedHome home(window, cardRows);
        QVERIFY(QTest::qWaitForWindowExposed(&home.screen));
        QTest::mouseClick(home.queue()->findChild<QWidget *>(QStringLiteral("historyHeader")), Qt::LeftButton);
        QVERIFY(home.queue()->showHistory());
        QVERIFY(settle(home.store));
        QCOMPARE(home.screen.arrangement(), arrangement);
        const QRect windowRect = home.screen.rect();

        // Nothing is cut: every control and tag lies inside what holds it,
        // and none lies over another.
        const QStringList faults = TestSupport::layoutFaults(&home.screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // Nothing reaches past the window's sides.
        QVERIFY(home.screen.cardArea().left() >= 0 && home.screen.cardArea().right() < window.width());
        QVERIFY(home.screen.queueArea().left() >= 0 && home.screen.queueArea().right() < window.width());
        // The long destination widens the card, up to half the area beside
        // this long queue.
        if (arrangement == Arrangement::columns) {
            QVERIFY(home.screen.cardArea().width() > HomeLayout::cardMinWidth);
            QVERIFY(home.screen.cardArea().width() <= (HomeLayout::contentRect(window).width() - HomeLayout::sectionGap) / 2);
        }
        // The card's set-up scrolls when it must, and then shows whole
        // controls only.
        auto *cardScroll = home.screen.transferCard()->findChild<QScrollArea *>(QStringLiteral("cardScroll"));
        const QStringList cut = TestSupport::cutByScrolling(cardScroll);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // The long preset name elides: nothing on the card is wider than it,
        // and every control of the preset row is whole.
        TransferCard *card = home.screen.transferCard();
        for (QWidget *child : card->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(card) || child->width() == 0)
                continue;
            const QRect inCard(child->mapTo(card, QPoint(0, 0)), child->size());
            QVERIFY2(inCard.right() < card->width(), qPrintable(child->objectName() + QLatin1Char(' ') + child->metaObject()->className()));
        }
        QWidget *manage = home.button("manageButton");
        QCOMPARE(manage->width(), manage->sizeHint().width());
        for (PillLabel *badge : card->findChildren<PillLabel *>(QStringLiteral("summaryBadge")))
            QVERIFY(badge->width() <= card->width());

        if (arrangement == Arrangement::columns) {
            // Side by side: the queue takes the width the card leaves, the
            // full height, and the card's buttons are in view as they are.
            QVERIFY(home.screen.queueArea().left() > home.screen.cardArea().right());
            QCOMPARE(home.screen.queueArea().bottom(), HomeLayout::contentRect(window).bottom());
            for (const char *name : {"startTransferButton", "addToQueueButton"}) {
                QVERIFY2(fullyVisible(home.button(name)), name);
                QVERIFY(windowRect.contains(QRect(home.button(name)->mapTo(&home.screen, QPoint(0, 0)), home.button(name)->size())));
            }
            QVERIFY(home.queue()->scrollsByItself());
            // The source is in view as it is; a short card scrolls its
            // job rules (they end the set-up), never the source away.
            QVERIFY2(fullyVisible(home.button("sourceTile")), "sourceTile");
            for (const char *name : {"destinationTile", "writeManifestSwitch", "summaryBadges"}) {
                scrollTo(home.button(name));
                QVERIFY2(fullyVisible(home.button(name)), name);
                QVERIFY(windowRect.contains(QRect(home.button(name)->mapTo(&home.screen, QPoint(0, 0)), home.button(name)->size())));
            }
            // Pinned card rows keep their full lines.
            for (DetectedCardRow *row : home.cards->findChildren<DetectedCardRow *>())
                QVERIFY(!row->isFolded());
        } else {
            // One scrolling column: the card above the queue, each whole.
            QVERIFY(home.screen.queueArea().top() > home.screen.cardArea().bottom());
            QVERIFY(!home.queue()->scrollsByItself());
            QVERIFY(home.screen.compactScroll()->verticalScrollBar()->maximum() > 0);
            for (const char *name : {"startTransferButton", "addToQueueButton"}) {
                scrollTo(home.button(name));
                QVERIFY2(fullyVisible(home.button(name)), name);
            }
            // Card rows scroll with the page, above the card.
            if (cardRows > 0) {
                QVERIFY(home.screen.compactScroll()->widget()->isAncestorOf(home.cards));
                QVERIFY(home.cards->mapTo(&home.screen, QPoint(0, home.cards->height())).y()
                        <= home.screen.cardArea().top());
            }
            // Below the wide breakpoint each row folds to one line.
            const bool narrow = HomeLayout::contentRect(window).width() < HomeLayout::columnsMinWidth;
            for (DetectedCardRow *row : home.cards->findChildren<DetectedCardRow *>()) {
                QCOMPARE(row->isFolded(), narrow);
                // One line: as high as its controls and its margins.
                if (narrow)
                    QVERIFY2(row->height() <= 64, qPrintable(QString::number(row->height())));
            }
        }
        QCOMPARE(home.cards->findChildren<DetectedCardRow *>().size(), cardRows);

        // Every active job and the last history row can be brought into view.
        const QList<ActiveTile *> tiles = home.queue()->activeList()->tiles();
        QCOMPARE(tiles.size(), 7);
        for (ActiveTile *tile : {tiles.first(), tiles.last()}) {
            scrollTo(tile);
            QVERIFY2(fullyVisible(tile), qPrintable(tile->jobId()));
        }
        HistoryList *history = home.queue()->historyList();
        const QRect lastRow = history->visualRect(history->model()->index(history->model()->rowCount() - 1, 0));
        scrollTo(history);
        for (QWidget *parent = history->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                const QPoint centre = history->mapTo(scroll->widget(), lastRow.center());
                scroll->ensureVisible(centre.x(), centre.y(), 0, lastRow.height() / 2);
            }
        }
        QVERIFY(history->visibleRegion().contains(lastRow));
    }

    void cardTakesTheWidthItsPathsNeed()
    {
        PlainHome home;
        QVERIFY(home.show(QSize(1500, 950)));
        HomeScreen &screen = home.screen;
        TransferCard *card = screen.transferCard();
        auto *destination = card->findChild<PathTile *>(QStringLiteral("destinationTile"));
        QCOMPARE(screen.cardArea().width(), HomeLayout::cardMinWidth);

        // A long path: the card widens until it shows it whole, the short
        // queue beside it keeping its narrowest.
        const QString path = QStringLiteral("/media/RAID-A/Projects/2026-12-16 Feature Film Day 14/Card 01 of 04");
        card->dropFolder(path, TransferCard::PathTarget::destination);
        QTRY_VERIFY(screen.cardArea().width() > HomeLayout::cardMinWidth);
        QTRY_VERIFY(destination->width() >= destination->wholePathWidth());
        QVERIFY(screen.queueArea().width() >= HomeLayout::queueMinWidth);
        QVERIFY(screen.cardArea().width() > screen.queueArea().width());
        QCOMPARE(destination->toolTip(), path);

        // A long queue takes half back; the path is shortened again.
        for (int i = 0; i < 9; ++i)
            home.engine.addJob({.source = QStringLiteral("/media/card%1/DCIM").arg(i),
                                .destination = QStringLiteral("/media/archive/day%1").arg(i)});
        const int half = (HomeLayout::contentRect(screen.size()).width() - HomeLayout::sectionGap) / 2;
        QTRY_COMPARE(screen.cardArea().width(), half);
        QVERIFY(destination->width() < destination->wholePathWidth());

        // Back to a short path: back to the regular width once the queue empties.
        card->dropFolder(QStringLiteral("/media/b"), TransferCard::PathTarget::destination);
        for (const TransferJob &job : home.engine.jobs())
            home.engine.cancelJob(job.id);
        QTRY_COMPARE(screen.cardArea().width(), HomeLayout::cardMinWidth);
    }

    void noticesTakeTheTopOfTheContent()
    {
        PlainHome home;
        QVERIFY(home.show());
        HomeScreen &screen = home.screen;
        const QRect cardBefore = screen.cardArea();
        const QRect queueBefore = screen.queueArea();

        auto *notice = new QLabel(QStringLiteral("Another Tovanel is already running"));
        notice->setFixedHeight(40);
        screen.addNotice(notice);
        const QRect content = HomeLayout::contentRect(screen.size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(notice->mapTo(&screen, QPoint(0, 0)), content.topLeft());
        QCOMPARE(notice->width(), content.width());
        QCOMPARE(screen.cardArea().top(), cardBefore.top() + 40 + HomeLayout::sectionGap);
        QCOMPARE(screen.queueArea().top(), queueBefore.top() + 40 + HomeLayout::sectionGap);

        // A notice that goes gives its room back.
        notice->hide();
        QTRY_COMPARE(screen.cardArea(), cardBefore);

        // One that shows while the area is hidden (a card row coming in)
        // gets its room at once, with no resize of the window.
        auto *later = new QLabel(QStringLiteral("EOS_DIGITAL"));
        later->setFixedHeight(60);
        later->hide();
        screen.addNotice(later);
        QTRY_COMPARE(screen.cardArea(), cardBefore);
        later->show();
        QTRY_COMPARE(screen.cardArea().top(), cardBefore.top() + 60 + HomeLayout::sectionGap);
        QVERIFY(later->isVisible());
        QCOMPARE(later->mapTo(&screen, QPoint(0, 0)), content.topLeft());
    }

    void foldersDropOntoTheCard()
    {
        PlainHome home;
        QVERIFY(home.show());
        HomeScreen &screen = home.screen;
        TransferCard *card = screen.transferCard();
        const QString first = tempFolder(*m_home, QStringLiteral("drop/card A"));
        const QString second = tempFolder(*m_home, QStringLiteral("drop/archive"));
        const QString third = tempFolder(*m_home, QStringLiteral("drop/card B"));
        QFile file(m_home->path(QStringLiteral("drop/clip.mov")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const auto centreOf = [&](const char *name) {
            QWidget *tile = card->findChild<QWidget *>(QString::fromLatin1(name));
            return tile->mapTo(&screen, tile->rect().center());
        };
        const auto drop = [&](const QString &path, const QPoint &at) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&screen, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            if (accepted)
                QApplication::sendEvent(&screen, &dropped);
            return accepted;
        };

        // Onto the Source tile, onto the Destination tile, anywhere else.
        QVERIFY(drop(first, centreOf("sourceTile")));
        QCOMPARE(card->sourcePath(), std::optional<QString>(first));
        QVERIFY(drop(second, centreOf("destinationTile")));
        QCOMPARE(card->destinationPath(), std::optional<QString>(second));
        QVERIFY(drop(third, screen.queueArea().center()));
        QCOMPARE(card->sourcePath(), std::optional<QString>(third));
        QCOMPARE(card->destinationPath(), std::optional<QString>(second));

        // A file is no folder: refused, nothing changes.
        QVERIFY(!drop(file.fileName(), centreOf("destinationTile")));
        QCOMPARE(card->destinationPath(), std::optional<QString>(second));

        // While a folder is dragged over it, the tile it would fill is marked.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(first)});
        QDragEnterEvent enter(centreOf("destinationTile"), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&screen, &enter);
        QVERIFY(card->findChild<PathTile *>(QStringLiteral("destinationTile"))->isHighlighted());
        QVERIFY(!card->findChild<PathTile *>(QStringLiteral("sourceTile"))->isHighlighted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(&screen, &leave);
        QVERIFY(!card->findChild<PathTile *>(QStringLiteral("destinationTile"))->isHighlighted());
    }

    void settingsPanelOpensOverContent()
    {
        PlainHome home;
        QVERIFY(home.show());
        HomeScreen &screen = home.screen;
        SettingsPanel *panel = screen.settingsPanel();
        QVERIFY(!panel->isVisible());
        const QRect cardBefore = screen.cardArea();

        ShellValues values;
        values.showSettings = true;
        screen.setValues(values);
        QVERIFY(panel->isVisible());
        const QRect visible(panel->mapTo(&screen, panel->acrylic()->panelRect().topLeft()), panel->acrylic()->panelRect().size());
        QCOMPARE(visible, QRect(1200 - 22 - 340, 22, 340, 800 - 44));
        // The content neither moves nor shrinks.
        QCOMPARE(screen.cardArea(), cardBefore);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Settings"));

        QSignalSpy toggle(&screen, &HomeScreen::toggleSettingsRequested);
        QAbstractButton *close = panel->closeButton();
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(toggle.size(), 1);

        values.showSettings = false;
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
