/*
 * Exercises a DesktopNotifier against a fake notification server on a D-Bus bus that the whole
 * test case shares. The bus comes up once, while servers and notifiers are locals of their tests,
 * so the cases without a server count on no earlier one still holding its name. Calls travel over
 * the bus and are answered through the event loop: results are awaited with QTRY_COMPARE, and
 * whatever is checked with plain QCOMPARE right after a call must hold before any answer arrives.
 * The ids the notifier returns are its own, and much of the checking concerns their translation to
 * and from the server's.
 */
#include "core/notifications/desktop_notifier.h"
#include "support/fake_notification_server.h"
#include "support/private_bus.h"

#include <QDBusArgument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Fills every field that notifyAndAnswer later looks for in the call to the server. The summary is
// repeated there as a literal, so the two must change together.
DesktopNotification jobFailed()
{
    DesktopNotification notification;
    notification.summary = "Transfer failed";
    notification.body = "/media/me/CARD → /footage: No space left on device";
    notification.actions = {{"default", "Show"}, {"retry", "Retry"}};
    notification.urgent = true;
    return notification;
}

} // namespace

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::PrivateBus> m_bus;

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<TestSupport::PrivateBus>();
        // A skip in initTestCase skips the whole test case, so the tests can use m_bus without
        // checking it.
        if (!m_bus->isValid())
            QSKIP(qPrintable(m_bus->error()));
    }

    void availability_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<DesktopNotifier::Availability>("availability");
        QTest::addColumn<bool>("actions");
        QTest::newRow("server with actions") << true << QStringList{"body", "actions"}
                                             << DesktopNotifier::Availability::available << true;
        QTest::newRow("server without actions") << true << QStringList{"body"}
                                                << DesktopNotifier::Availability::available << false;
        QTest::newRow("no server") << false << QStringList{} << DesktopNotifier::Availability::unavailable << false;
    }

    void availability()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, capabilities);
        QFETCH(DesktopNotifier::Availability, availability);
        QFETCH(bool, actions);
        std::unique_ptr<TestSupport::FakeNotificationServer> fake;
        // The server has to be on the bus before the notifier is built; the "no server" row leaves
        // the pointer null.
        if (server)
            fake = std::make_unique<TestSupport::FakeNotificationServer>(m_bus->connection(), capabilities);
        DesktopNotifier notifier(m_bus->connection());
        QSignalSpy changed(&notifier, &DesktopNotifier::availabilityChanged);
        // No event loop has run since construction, so the answer cannot be in yet. The wait that
        // follows lets it in, and going from unknown to the final state counts as one change.
        QCOMPARE(notifier.availability(), DesktopNotifier::Availability::unknown);
        QTRY_COMPARE(notifier.availability(), availability);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(notifier.supportsActions(), actions);
    }

    void serverAppearingLater()
    {
        DesktopNotifier notifier(m_bus->connection());
        // Waiting here makes sure the first look has found nothing. Without it the notifier might
        // meet the server on that first look, and a later appearance would go untested.
        QTRY_COMPARE(notifier.availability(), DesktopNotifier::Availability::unavailable);
        TestSupport::FakeNotificationServer fake(m_bus->connection());
        QTRY_COMPARE(notifier.availability(), DesktopNotifier::Availability::available);
    }

    void notifyAndAnswer()
    {
        TestSupport::FakeNotificationServer fake(m_bus->connection());
        QVERIFY(fake.isRegistered());
        DesktopNotifier notifier(m_bus->connection());
        QSignalSpy actions(&notifier, &DesktopNotifier::actionInvoked);
        QSignalSpy closed(&notifier, &DesktopNotifier::closed);
        QSignalSpy failed(&notifier, &DesktopNotifier::failed);

        const uint first = notifier.show(jobFailed());
        DesktopNotification done;
        done.summary = "Transfer completed (verified)";
        const uint second = notifier.show(done);
        // Both ids are returned before the server has assigned any. They must differ from each
        // other and from 0.
        QVERIFY(first != 0 && second != 0 && first != second);
        QTRY_COMPARE(fake.notified.size(), 2);

        // The eight arguments of the Notify call in order: application name, replaced id, icon,
        // summary, body, actions, hints, timeout.
        const QList<QVariant> arguments = fake.notified.first();
        QCOMPARE(arguments.size(), 8);
        QCOMPARE(arguments[1].toUInt(), 0u); // replaces nothing
        QCOMPARE(arguments[2].toString(), DesktopNotifier::applicationId);
        QCOMPARE(arguments[3].toString(), QString("Transfer failed"));
        QCOMPARE(arguments[4].toString(), jobFailed().body);
        // Actions travel as one flat list of key and label in turn, so two actions make four
        // strings.
        QCOMPARE(arguments[5].toStringList(), (QStringList{"default", "Show", "retry", "Retry"}));
        const QVariantMap hints = qdbus_cast<QVariantMap>(arguments[6]);
        QCOMPARE(hints.value("desktop-entry").toString(), DesktopNotifier::applicationId);
        // Urgency is a byte, 2 for critical and 1 for normal. The second notification leaves
        // urgent unset and is checked for 1 below.
        QCOMPARE(hints.value("urgency").value<uchar>(), uchar(2));
        // -1 leaves the time on screen to the server.
        QCOMPARE(arguments[7].toInt(), -1);
        QCOMPARE(qdbus_cast<QVariantMap>(fake.notified.last()[6]).value("urgency").value<uchar>(), uchar(1));

        // The server's ids are 101 and 102; 7 is another application's.
        fake.clickAction(7, "default");
        // The clicks come in the reverse order of showing, so 102 must map to second and 101 to
        // first. The foreign click was sent before both; once two signals are in, it has been
        // passed over.
        fake.clickAction(102, "default");
        fake.clickAction(101, "retry");
        QTRY_COMPARE(actions.count(), 2);
        QCOMPARE(actions.at(0), (QList<QVariant>{second, QString("default")}));
        QCOMPARE(actions.at(1), (QList<QVariant>{first, QString("retry")}));

        // Reason 2 means dismissed by the user, and 101 has to come back as first.
        fake.dismiss(101, 2);
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toUInt(), first);
        QCOMPARE(closed.at(0).at(1).value<DesktopNotifier::CloseReason>(), DesktopNotifier::CloseReason::dismissed);

        notifier.close(second);
        QTRY_COMPARE(fake.closedByCall, QList<uint>{102});
        QCOMPARE(failed.count(), 0);
    }

    void closedBeforeTheServerAnswered()
    {
        TestSupport::FakeNotificationServer fake(m_bus->connection());
        DesktopNotifier notifier(m_bus->connection());
        const uint id = notifier.show(jobFailed());
        // The event loop has not run, so the server's id is still unknown. The notifier has to
        // remember the wish and close 101 once it learns that id.
        notifier.close(id);
        QTRY_COMPARE(fake.closedByCall, QList<uint>{101});
    }

    void withoutServerShowFails()
    {
        DesktopNotifier notifier(m_bus->connection());
        QSignalSpy failed(&notifier, &DesktopNotifier::failed);
        const uint id = notifier.show(jobFailed());
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toUInt(), id);
        QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        // Compared without waiting: by the time the failure is reported, the availability must
        // already be settled.
        QCOMPARE(notifier.availability(), DesktopNotifier::Availability::unavailable);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktop_notifier.moc"
