#include "core/cards/udisks_card_watcher.h"
#include "support/fake_udisks.h"
#include "support/private_bus.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

QStringList mountPointsOf(const QList<CardVolume> &cards)
{
    QStringList mountPoints;
    for (const CardVolume &card : cards)
        mountPoints << card.mountPoint;
    return mountPoints;
}

// Delivers the answers of probes still running: afterwards the watcher has
// looked at every volume it was told of.
void finishProbes()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestUDisksCardWatcher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::PrivateBus> m_bus;
    // Folders that stand in for mounted volumes.
    QTemporaryDir m_volumes;

    QString volume(const QString &name, bool withCameraFolders)
    {
        const QString root = m_volumes.filePath(name);
        QDir().mkpath(withCameraFolders ? root + "/DCIM/100CANON" : root);
        return root;
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<TestSupport::PrivateBus>();
        if (!m_bus->isValid())
            QSKIP(qPrintable(m_bus->error()));
    }

    void cardsMountedAtStartListedWithoutAdding()
    {
        TestSupport::FakeUDisks udisks(m_bus->connection());
        QVERIFY(udisks.isRegistered());
        const QString reader = udisks.addDrive("Card_Reader", true);
        const QString internal = udisks.addDrive("Internal_SSD", false);
        const QString card = udisks.addFileSystem("sdb1", reader, "EOS_DIGITAL", "1234-ABCD", volume("EOS_DIGITAL", true));
        udisks.addFileSystem("nvme0n1p2", internal, "", "abcd-ef", volume("home", false));
        udisks.addFileSystem("sdc1", reader, "SPARE", "5678-0000", ""); // not mounted

        UDisksCardWatcher watcher(m_bus->connection());
        QSignalSpy added(&watcher, &CardWatcher::cardAdded);
        QSignalSpy ready(&watcher, &CardWatcher::ready);
        watcher.start();
        QTRY_VERIFY(watcher.isReady());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(added.count(), 0);

        const QList<CardVolume> cards = watcher.cards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].label, QString("EOS_DIGITAL"));
        QCOMPARE(cards[0].uuid, QString("1234-ABCD"));
        QCOMPARE(cards[0].device, QString("/dev/sdb1"));
        QCOMPARE(cards[0].mountPoint, m_volumes.filePath("EOS_DIGITAL"));
        QCOMPARE(cards[0].blockObjectPath, card);
        QCOMPARE(cards[0].driveObjectPath, reader);
        QVERIFY(cards[0].removable);
        QCOMPARE(cards[0].mediaFolders, QStringList{"DCIM"});
        QVERIFY(cards[0].bytesTotal > 0);
        QCOMPARE(cards[0].displayName(), QString("EOS_DIGITAL"));
    }

    void volumeMountedWhileWatching_data()
    {
        QTest::addColumn<bool>("removableDrive");
        QTest::addColumn<bool>("hasDrive");
        QTest::addColumn<bool>("cameraFolders");
        QTest::addColumn<bool>("hintIgnore");
        QTest::addColumn<bool>("isCard");
        QTest::newRow("removable, empty") << true << true << false << false << true;
        QTest::newRow("removable, camera folders") << true << true << true << false << true;
        QTest::newRow("fixed disk, camera folders") << false << true << true << false << true;
        QTest::newRow("fixed disk, no camera folders") << false << true << false << false << false;
        QTest::newRow("no drive (an image), camera folders") << false << false << true << false << true;
        QTest::newRow("no drive, no camera folders") << false << false << false << false << false;
        QTest::newRow("removable but to be ignored") << true << true << false << true << false;
    }

    void volumeMountedWhileWatching()
    {
        QFETCH(bool, removableDrive);
        QFETCH(bool, hasDrive);
        QFETCH(bool, cameraFolders);
        QFETCH(bool, hintIgnore);
        QFETCH(bool, isCard);
        TestSupport::FakeUDisks udisks(m_bus->connection());
        UDisksCardWatcher watcher(m_bus->connection());
        QSignalSpy added(&watcher, &CardWatcher::cardAdded);
        QSignalSpy removed(&watcher, &CardWatcher::cardRemoved);
        QSignalSpy changed(&watcher, &CardWatcher::cardsChanged);
        watcher.start();
        QTRY_VERIFY(watcher.isReady());
        QVERIFY(watcher.cards().isEmpty());

        // Inserted: the drive and the file system appear first, the mount follows.
        const QString drive = hasDrive ? udisks.addDrive("Drive", removableDrive) : QString();
        const QString block = udisks.addFileSystem("sdd1", drive, "VOLUME", "AAAA-0001", "", hintIgnore);
        const QString mountPoint = volume(QTest::currentDataTag(), cameraFolders);
        udisks.setMountPoint(block, mountPoint);
        // A card known to count, mounted after it: once it is reported, the
        // volume above has been looked at too.
        const QString reader = udisks.addDrive("Reader", true);
        const QString sentinel = udisks.addFileSystem("sde1", reader, "SENTINEL", "", volume("sentinel", false));
        QTRY_COMPARE(added.count(), isCard ? 2 : 1);
        finishProbes();
        QCOMPARE(added.count(), isCard ? 2 : 1);

        QStringList expected{m_volumes.filePath("sentinel")};
        if (isCard) {
            expected.prepend(mountPoint);
            const QList<CardVolume> cards = watcher.cards();
            const auto card = std::find_if(cards.cbegin(), cards.cend(),
                                           [&](const CardVolume &c) { return c.mountPoint == mountPoint; });
            QVERIFY(card != cards.cend());
            QCOMPARE(card->blockObjectPath, block);
            QCOMPARE(card->driveObjectPath, drive);
            QCOMPARE(card->mediaFolders, cameraFolders ? QStringList{"DCIM"} : QStringList{});
        }
        QStringList listed = mountPointsOf(watcher.cards());
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);

        // Unmounted, and pulled out.
        changed.clear();
        udisks.setMountPoint(block, {});
        udisks.removeObject(sentinel);
        QTRY_COMPARE(removed.count(), isCard ? 2 : 1);
        QVERIFY(watcher.cards().isEmpty());
        QCOMPARE(changed.count(), removed.count());
        QCOMPARE(removed.last().at(0).value<CardVolume>().mountPoint, m_volumes.filePath("sentinel"));
    }

    void withoutUDisksNothingIsReported()
    {
        UDisksCardWatcher watcher(m_bus->connection());
        QVERIFY(!UDisksCardWatcher::isAvailable(m_bus->connection()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot list UDisks2's objects"));
        watcher.start();
        QTRY_VERIFY(watcher.isReady());
        QVERIFY(watcher.cards().isEmpty());
    }

    void udisksStartedLater()
    {
        UDisksCardWatcher watcher(m_bus->connection());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot list UDisks2's objects"));
        watcher.start();
        QTRY_VERIFY(watcher.isReady());

        TestSupport::FakeUDisks udisks(m_bus->connection());
        QVERIFY(UDisksCardWatcher::isAvailable(m_bus->connection()));
        udisks.addFileSystem("sdf1", udisks.addDrive("Reader", true), "LATE", "", volume("late", true));
        QTRY_COMPARE(mountPointsOf(watcher.cards()), QStringList{m_volumes.filePath("late")});
    }
};

QTEST_GUILESS_MAIN(TestUDisksCardWatcher)
#include "tst_udisks_card_watcher.moc"
