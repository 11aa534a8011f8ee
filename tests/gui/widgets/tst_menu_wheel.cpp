#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/card/transfer_card.h"
#include "gui/home/detected_card_row.h"
#include "gui/presets/preset_editor_dialog.h"
#include "gui/settings/settings_panel.h"
#include "gui/widgets/surface_combo_box.h"
#include "support/shell_test_support.h"
#include "support/temp_data_folder.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QtTest>

#include <functional>
#include <memory>

// The mouse wheel over a drop-down menu: it scrolls the page unless the user
// gave the menu focus from the keyboard.
class TestMenuWheel : public QObject
{
    Q_OBJECT

private:
    TestSupport::TempDataFolder m_home;
    PresetStore m_store;
    TransferEngine m_engine{TransferEngine::Options{.persistState = false}};

    using Screen = std::function<QWidget *(PresetStore &, TransferEngine &)>;

    // One notch down, over the middle of `widget`.
    static bool wheelDown(QWidget *widget)
    {
        const QPointF centre = QRectF(widget->rect()).center();
        QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        return wheel.isAccepted();
    }

    // One notch down over the middle of `widget`, as the window system gives
    // it: to the widget under the pointer, and on to its parents when ignored.
    static void systemWheelDown(QWidget *widget)
    {
        QWidget *window = widget->window();
        const QPoint local = widget->mapTo(window, widget->rect().center());
        QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(local),
                                                 QPointF(window->mapToGlobal(local)), QPoint(), QPoint(0, -120));
        QWindowSystemInterface::flushWindowSystemEvents();
    }

private slots:
    void initTestCase()
    {
        QTRY_VERIFY(m_store.isLoaded());
        QVERIFY(m_store.presets().size() >= 2);
    }

    void wheelLeavesClosedMenusAlone_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("menu");
        const Screen card = [](PresetStore &store, TransferEngine &engine) -> QWidget * {
            return new TransferCard(store, engine);
        };
        const Screen editor = [](PresetStore &, TransferEngine &) -> QWidget * {
            return new PresetEditorDialog(std::nullopt);
        };
        const Screen cardRow = [](PresetStore &store, TransferEngine &) -> QWidget * {
            auto *row = new DetectedCardRow;
            DetectedCard detected{.key = QStringLiteral("card"), .name = QStringLiteral("EOS_DIGITAL")};
            for (const TransferPreset &preset : store.presets())
                detected.presets.append({preset.id, preset.name});
            detected.presetId = detected.presets.first().id;
            detected.state = DetectedCard::State::ready;
            row->setCard(detected);
            return row;
        };
        const Screen settings = [](PresetStore &store, TransferEngine &) -> QWidget * {
            auto *panel = new SettingsPanel;
            SettingsValues values;
            for (const TransferPreset &preset : store.presets())
                values.presets.append({preset.id, preset.name});
            panel->setValues(values);
            return panel;
        };
        QTest::newRow("card: checksum") << card << QStringLiteral("hashMenu");
        QTest::newRow("card: preset") << card << QStringLiteral("presetDropdown");
        QTest::newRow("preset editor: duplicates") << editor << QStringLiteral("duplicateCombo");
        QTest::newRow("preset editor: sort") << editor << QStringLiteral("sortCombo");
        QTest::newRow("preset editor: verified copy") << editor << QStringLiteral("verifyCombo");
        QTest::newRow("preset editor: checksum") << editor << QStringLiteral("hashCombo");
        QTest::newRow("settings: remembered preset") << settings << QStringLiteral("rememberedPresetMenu");
        QTest::newRow("card row: preset") << cardRow << QStringLiteral("cardPreset");
    }

    void wheelLeavesClosedMenusAlone()
    {
        QFETCH(Screen, screen);
        QFETCH(QString, menu);
        std::unique_ptr<QWidget> content(screen(m_store, m_engine));
        content->resize(600, 900);
        content->show();
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
        auto *combo = content->findChild<SurfaceComboBox *>(menu);
        QVERIFY(combo);
        QVERIFY(combo->count() >= 2);
        combo->setCurrentIndex(0);

        // The pointer passes over the menu: the choice stays, and the wheel is
        // left to the page around it (an ignored wheel event goes on to the
        // parents, the scroll area among them).
        QVERIFY(!wheelDown(combo));
        QCOMPARE(combo->currentIndex(), 0);

        // A click gave it focus: still the page's wheel.
        combo->setFocus(Qt::MouseFocusReason);
        QVERIFY(combo->hasFocus());
        QVERIFY(!wheelDown(combo));
        QCOMPARE(combo->currentIndex(), 0);

        // Tab reached it: the user means this menu.
        combo->clearFocus();
        combo->setFocus(Qt::TabFocusReason);
        QVERIFY(wheelDown(combo));
        QCOMPARE(combo->currentIndex(), 1);
    }

    // The page under the pointer scrolls; the menu keeps its choice. With the
    // menu reached by Tab, the wheel is the menu's and the page stays.
    void wheelOverAClosedMenuScrollsThePage()
    {
        // The card is its own page: too short for its content, it scrolls.
        TransferCard card(m_store, m_engine);
        card.resize(600, 480);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto *combo = card.findChild<SurfaceComboBox *>(QStringLiteral("presetDropdown"));
        QVERIFY(combo);
        combo->setCurrentIndex(0);
        QScrollArea *page = nullptr;
        for (QWidget *parent = combo->parentWidget(); parent && !page; parent = parent->parentWidget())
            page = qobject_cast<QScrollArea *>(parent);
        QVERIFY2(page, "the menu lies on a page that scrolls");
        QScrollBar *bar = page->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the card must be taller than its page for the page to scroll");
        QApplication::processEvents(); // the layouts settle
        page->ensureWidgetVisible(combo);
        QTRY_VERIFY(!combo->visibleRegion().isEmpty());
        const int before = bar->value();
        QVERIFY(before < bar->maximum());

        systemWheelDown(combo);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY2(bar->value() > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(bar->value())));

        page->ensureWidgetVisible(combo);
        QTRY_VERIFY(!combo->visibleRegion().isEmpty());
        const int focused = bar->value();
        combo->setFocus(Qt::TabFocusReason);
        systemWheelDown(combo);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(bar->value(), focused);
    }

    // One class everywhere: every menu of the window behaves the same.
    void everyMenuIsASurfaceMenu()
    {
        ShellTestSupport::BusyShell busy;
        busy.open();
        const QList<QComboBox *> menus = busy.shell->findChildren<QComboBox *>();
        QVERIFY(!menus.isEmpty());
        for (QComboBox *menu : menus)
            QVERIFY2(qobject_cast<SurfaceComboBox *>(menu), qPrintable(menu->objectName()));
        PresetEditorDialog editor(std::nullopt);
        for (QComboBox *menu : editor.findChildren<QComboBox *>())
            QVERIFY2(qobject_cast<SurfaceComboBox *>(menu), qPrintable(menu->objectName()));
    }
};

QTEST_MAIN(TestMenuWheel)
#include "tst_menu_wheel.moc"
