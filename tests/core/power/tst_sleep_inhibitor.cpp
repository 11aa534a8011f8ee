/*
 * Checks a SleepInhibitor driven directly through setHeld, then one driven by AwakeWhileCopying as
 * a TransferEngine job starts and ends. Both sides are compared: isHeld and heldChanged in the
 * program, the recorded calls and open locks in the fake. Taking a lock needs a reply from the bus
 * and is awaited, whereas letting go shows on the inhibitor at once and at the fake a little
 * later.
 */
#include "core/power/sleep_inhibitor.h"
#include "core/transfer/awake_while_copying.h"
#include "core/transfer/transfer_engine.h"
#include "support/fake_logind.h"
#include "support/private_bus.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// The lock logind gives is held while a copy runs and closed once it ends:
// real descriptors passed over a real bus, watched from the fake's end.
class TestSleepInhibitor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::PrivateBus> m_bus;

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<TestSupport::PrivateBus>();
        if (!m_bus->isValid())
            QSKIP(qPrintable(m_bus->error()));
        // The lock is a file descriptor, so a bus that cannot carry one leaves nothing to test.
        if (!(m_bus->connection().connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
            QSKIP("this bus does not pass file descriptors");
    }

    void heldUntilLetGo()
    {
        TestSupport::FakeLogind logind(m_bus->connection());
        QVERIFY(logind.isRegistered());
        SleepInhibitor inhibitor(m_bus->connection());
        QSignalSpy changes(&inhibitor, &SleepInhibitor::heldChanged);
        inhibitor.setHeld(true, QStringLiteral("Copying footage"));
        QTRY_VERIFY(inhibitor.isHeld());
        QCOMPARE(logind.inhibited.size(), 1);
        // What to inhibit, who asks, why, and the mode; the text given to setHeld arrives as the
        // third.
        QCOMPARE(logind.inhibited.first(),
                 QList<QVariant>({"sleep:idle", "Tovanel", "Copying footage", "block"}));
        QCOMPARE(logind.heldLocks(), 1);
        // Asked again while held: still the one lock.
        inhibitor.setHeld(true);
        QCOMPARE(logind.inhibited.size(), 1);

        inhibitor.setHeld(false);
        // Checked without waiting, because isHeld must drop within the call. The fake notices the
        // closed descriptor later, hence the wait on the next line.
        QVERIFY(!inhibitor.isHeld());
        QTRY_COMPARE(logind.heldLocks(), 0);
        // One change to held and one back; the repeated setHeld(true) added none.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).first().toBool(), false);
    }

    void letGoWhileAskingClosesTheLockItGets()
    {
        TestSupport::FakeLogind logind(m_bus->connection());
        SleepInhibitor inhibitor(m_bus->connection());
        inhibitor.setHeld(true);
        // No event loop runs between the two calls, so the lock arrives when it is no longer
        // wanted.
        inhibitor.setHeld(false);
        // The lock count is also 0 before the request arrives, so the request has to be seen first
        // for the next check to mean anything.
        QTRY_COMPARE(logind.inhibited.size(), 1);
        QTRY_COMPARE(logind.heldLocks(), 0);
        QVERIFY(!inhibitor.isHeld());
    }

    void withoutLogindNothingIsHeld()
    {
        SleepInhibitor inhibitor(m_bus->connection());
        QSignalSpy changes(&inhibitor, &SleepInhibitor::heldChanged);
        inhibitor.setHeld(true);
        // The bus answers that no one owns the name; nothing else happens.
        QTest::qWait(200);
        QVERIFY(!inhibitor.isHeld());
        QCOMPARE(changes.size(), 0);
        inhibitor.setHeld(false);
        QCOMPARE(changes.size(), 0);
    }

    void heldWhileAJobRunsAndReleasedWhenIdle()
    {
        TestSupport::TempDataFolder home;
        const QString source = home.path(QStringLiteral("card"));
        QDir().mkpath(source + QStringLiteral("/DCIM"));
        QFile file(source + QStringLiteral("/DCIM/C0001.MP4"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, 'c'));
        file.close();

        // The copy waits at its first file until the test has seen the lock.
        std::atomic<bool> mayCopy{false};
        // The hook captures mayCopy by reference, so the flag is declared first and outlives the
        // engine. The hook must run off this thread, or its loop would block the line that ends
        // it.
        TransferEngine engine(TransferEngine::Options{
            .persistState = false, .hooks = {.beforeCopying = [&] {
                while (!mayCopy)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }}});
        TestSupport::FakeLogind logind(m_bus->connection());
        AwakeWhileCopying awake(engine, m_bus->connection());
        QVERIFY(!awake.inhibitor().isHeld());

        const QString id = engine.addJob({.source = source, .destination = home.path(QStringLiteral("backup")),
                                          .startNow = true});
        QTRY_VERIFY(awake.inhibitor().isHeld());
        QCOMPARE(logind.heldLocks(), 1);
        mayCopy = true;
        // A job that is not in the list counts as failed, so losing it cannot pass for completion.
        const auto statusOf = [&] {
            for (const TransferJob &job : engine.jobs())
                if (job.id == id)
                    return job.status;
            return TransferStatus::failed;
        };
        QTRY_COMPARE(statusOf(), TransferStatus::completed);
        QTRY_COMPARE(logind.heldLocks(), 0);
        QVERIFY(!awake.inhibitor().isHeld());
    }
};

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleep_inhibitor.moc"
