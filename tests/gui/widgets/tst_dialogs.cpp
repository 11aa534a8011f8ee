#include "gui/onboarding/onboarding_dialog.h"
#include "gui/queue/clear_history_dialog.h"
#include "gui/style/compositor.h"
#include "gui/widgets/confirm_dialog.h"

#include <QPushButton>
#include <QtTest>

// The frameless rounded dialogs: their answers and their corners.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Compositor::clearOverride(); }

    void cancelIsTheDefault_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter: the default, Cancel") << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void cancelIsTheDefault()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        ConfirmDialog dialog(QStringLiteral("Delete preset?"), QStringLiteral("Gone for good."), QStringLiteral("Delete"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dialog.cancelButton()->isDefault());
        QCOMPARE(dialog.focusWidget(), dialog.cancelButton());
        QTest::keyClick(&dialog, Qt::Key(key));
        QCOMPARE(dialog.result(), result);
    }

    void confirmAccepts()
    {
        ConfirmDialog dialog(QStringLiteral("Clear?"), QStringLiteral("All of it."), QStringLiteral("Clear"));
        dialog.show();
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void cornersWithoutACompositor_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("compositor: translucent corners") << true;
        QTest::newRow("none: corners cut by a mask") << false;
    }

    void cornersWithoutACompositor()
    {
        QFETCH(bool, compositor);
        Compositor::overrideForTests(compositor);
        ClearHistoryDialog clear;
        OnboardingDialog onboarding;
        for (RoundedDialog *dialog : std::initializer_list<RoundedDialog *>{&clear, &onboarding}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(dialog->masksCorners(), !compositor);
            QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), compositor);
            if (compositor) {
                QVERIFY(dialog->mask().isEmpty());
            } else {
                // The corner pixel is outside the window's shape; the middle
                // and the middle of each edge are inside.
                const QRegion shape = dialog->mask();
                QVERIFY(!shape.contains(QPoint(0, 0)));
                QVERIFY(!shape.contains(QPoint(dialog->width() - 1, dialog->height() - 1)));
                QVERIFY(shape.contains(dialog->rect().center()));
                QVERIFY(shape.contains(QPoint(dialog->width() / 2, 1)));
                QVERIFY(shape.contains(QPoint(1, dialog->height() / 2)));
            }
            dialog->hide();
        }
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
