/*
 * Opens a whole shell, walks its widgets and takes two pictures of each control that Tab can
 * reach, one before and one after it gets the focus. differingPixels() compares the pictures, and
 * a control that changes in too few pixels goes, under the name describe() gives it, into a list
 * that must be empty at the end. The theme has to be applied before the pictures are taken,
 * because its focus marks are what they show.
 */
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/card/transfer_card.h"
#include "gui/home/home_screen.h"
#include "gui/queue/transfer_queue_panel.h"
#include "gui/shell/app_shell.h"
#include "gui/style/theme.h"
#include "support/shell_test_support.h"
#include "support/temp_data_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

namespace {

// How many pixels differ clearly between two pictures of one widget.
int differingPixels(const QImage &a, const QImage &b)
{
    // A control that changes its size on focus has changed visibly, so all of its pixels count;
    // comparing them one by one could read outside the smaller picture.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The three channel differences are added up: grey 100 to grey 120 gives 60 and does
            // not count, grey 121 gives 63 and does.
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 60)
                ++count;
        }
    }
    return count;
}

QString describe(QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text());
    return text;
}

} // namespace

// Keyboard users see where they are: every control that takes focus draws it.
class TestKeyboardFocus : public QObject
{
    Q_OBJECT

private slots:
    // The application's own look, whose focus rules are under test.
    void initTestCase() { Theme::apply(*qApp); }

    void everyFocusableControlShowsFocus()
    {
        TestSupport::TempDataFolder home;
        ShellTestSupport::BusyShell busy;
        busy.open();
        // A failed check inside open() returns only from open(), so this test has to stop by
        // itself.
        if (QTest::currentTestFailed())
            return;
        AppShell &shell = *busy.shell;
        // Start and Add to Queue are enabled once both paths are set.
        TransferCard *card = shell.homeScreen()->transferCard();
        card->dropFolder(home.path(), TransferCard::PathTarget::source);
        card->dropFolder(home.path(QStringLiteral("out")), TransferCard::PathTarget::destination);

        QStringList checked;
        QStringList unmarked;
        for (QWidget *widget : shell.findChildren<QWidget *>()) {
            // A widget with a focus proxy passes the focus on, so its own picture would prove
            // nothing.
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || !widget->isEnabled()
                || widget->focusProxy())
                continue;
            // Without this, a control that already has the focus would look the same in both
            // pictures.
            shell.setFocus(Qt::OtherFocusReason); // the shell itself draws nothing for focus
            QCoreApplication::processEvents();
            const QImage before = widget->grab().toImage();
            widget->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY2(widget->hasFocus(), qPrintable(describe(widget)));
            QCoreApplication::processEvents();
            const QImage after = widget->grab().toImage();
            checked << describe(widget);
            if (differingPixels(before, after) < 12)
                unmarked << describe(widget);
        }
        // The ones that matter are among them.
        for (const QString &name : {QStringLiteral("startTransferButton"), QStringLiteral("addToQueueButton"),
                                    QStringLiteral("jobActionButton"), QStringLiteral("cancelButton"),
                                    QStringLiteral("clearHistoryButton"), QStringLiteral("historyList"),
                                    QStringLiteral("verifiedCopySwitch"), QStringLiteral("settingsButton"),
                                    QStringLiteral("closeSettingsButton"), QStringLiteral("forgetSdAutomationButton")})
            QVERIFY2(checked.join(QLatin1Char('|')).contains(name), qPrintable(name));
        // Reported only after the loop, so that one run names every control without a mark.
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no visible focus: ") + unmarked.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboard_focus.moc"
