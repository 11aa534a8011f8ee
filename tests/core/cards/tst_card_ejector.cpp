#include "core/cards/card_ejector.h"
#include "core/cards/udisks.h"
#include "support/fake_udisks.h"
#include "support/private_bus.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Call = TestSupport::FakeUDisks::Call;
// Lets the table hold these types: the rows store a list of calls and an outcome, and the signal's
// arguments are read back from QVariants.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(CardEjector::Outcome)

namespace {

// Interface and method joined by a dot, the one form used both to tell the fake what to refuse and
// to compare the calls it recorded.
const QString unmount = UDisks::filesystemInterface + ".Unmount";
const QString powerOff = UDisks::driveInterface + ".PowerOff";
const QString blockPath = UDisks::rootPath + "/block_devices/sdb1";
const QString drivePath = UDisks::rootPath + "/drives/Card_Reader";

} // namespace

class TestCardEjector : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::PrivateBus> m_bus;

    // Builds a new but equal volume at each call, so the tests also show that the ejector knows a
    // card by its values and not by the object passed in. An empty drive path stands for a card
    // without a known drive.
    static CardVolume card(const QString &driveObjectPath)
    {
        CardVolume card;
        card.label = "EOS_DIGITAL";
        card.mountPoint = "/media/me/EOS_DIGITAL";
        card.device = "/dev/sdb1";
        card.blockObjectPath = blockPath;
        card.driveObjectPath = driveObjectPath;
        card.removable = true;
        return card;
    }

private slots:
    void initTestCase()
    {
        // Without a private bus no test here can run; a skip in initTestCase skips them all
        // instead of failing each one.
        m_bus = std::make_unique<TestSupport::PrivateBus>();
        if (!m_bus->isValid())
            QSKIP(qPrintable(m_bus->error()));
    }

    void eject_data()
    {
        QTest::addColumn<QString>("refusedMethod");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QList<Call>>("calls");
        QTest::addColumn<CardEjector::Outcome>("outcome");
        QTest::addColumn<QString>("message");
        // The order matters: the file system has to be unmounted before its drive loses power.
        // After a refused unmount the list must end there, except when the card was not mounted to
        // begin with.
        const QList<Call> both{{blockPath, unmount}, {drivePath, powerOff}};
        const QList<Call> unmountOnly{{blockPath, unmount}};
        QTest::newRow("unmounted and powered off")
            << "" << "" << "" << drivePath << both << CardEjector::Outcome::ejected
            << "\u201CEOS_DIGITAL\u201D was ejected; you can remove it.";
        QTest::newRow("busy")
            << unmount << UDisks::deviceBusyError << "Error unmounting /dev/sdb1: target is busy" << drivePath
            << unmountOnly << CardEjector::Outcome::busy
            << "\u201CEOS_DIGITAL\u201D is in use, so it cannot be ejected yet. Close the files and windows open on it, "
               "then eject it again.";
        // The error name is the same general one as in the "failed otherwise" row, so only "target
        // is busy" in the message can tell the two apart.
        QTest::newRow("busy, as older UDisks2 says it")
            << unmount << UDisks::failedError
            << "Error unmounting /dev/sdb1: umount: /media/me/EOS_DIGITAL: target is busy." << drivePath
            << unmountOnly << CardEjector::Outcome::busy
            << "\u201CEOS_DIGITAL\u201D is in use, so it cannot be ejected yet. Close the files and windows open on it, "
               "then eject it again.";
        // The wanted state is already reached, so this error counts as success and the power off
        // still follows.
        QTest::newRow("already unmounted elsewhere")
            << unmount << UDisks::notMountedError << "not mounted" << drivePath << both << CardEjector::Outcome::ejected
            << "\u201CEOS_DIGITAL\u201D was ejected; you can remove it.";
        QTest::newRow("not allowed")
            << unmount << "org.freedesktop.UDisks2.Error.NotAuthorized" << "refused by the test" << drivePath << unmountOnly
            << CardEjector::Outcome::failed << "\u201CEOS_DIGITAL\u201D could not be ejected: refused by the test";
        QTest::newRow("failed otherwise")
            << unmount << UDisks::failedError << "Error unmounting /dev/sdb1: I/O error" << drivePath << unmountOnly
            << CardEjector::Outcome::failed << "\u201CEOS_DIGITAL\u201D could not be ejected: Error unmounting /dev/sdb1: I/O error";
        // Once unmounted the card can be taken out, so a refused power off does not turn the
        // outcome into a failure. Only the message changes, from "was ejected" to "was unmounted".
        QTest::newRow("reader cannot power off")
            << powerOff << UDisks::failedError << "cannot power off" << drivePath << both << CardEjector::Outcome::ejected
            << "\u201CEOS_DIGITAL\u201D was unmounted; you can remove it.";
        QTest::newRow("no drive") << "" << "" << "" << "" << unmountOnly << CardEjector::Outcome::ejected
                                  << "\u201CEOS_DIGITAL\u201D was unmounted; you can remove it.";
    }

    void eject()
    {
        QFETCH(QString, refusedMethod);
        QFETCH(QString, errorName);
        QFETCH(QString, errorMessage);
        QFETCH(QString, drive);
        QFETCH(QList<Call>, calls);
        QFETCH(CardEjector::Outcome, outcome);
        QFETCH(QString, message);
        // A new fake for each row starts with no recorded calls and no refusals from the row
        // before.
        TestSupport::FakeUDisks udisks(m_bus->connection());
        if (!refusedMethod.isEmpty())
            udisks.refuse(refusedMethod, errorName, errorMessage);

        CardEjector ejector(m_bus->connection());
        QSignalSpy finished(&ejector, &CardEjector::finished);
        QVERIFY(CardEjector::canEject(card(drive)));
        ejector.eject(card(drive));
        // True as soon as eject() returns, before the event loop has handled any reply.
        QVERIFY(ejector.isEjecting(card(drive)));
        // Must be ignored: the call list below has no room for a second Unmount, and finished may
        // come only once.
        ejector.eject(card(drive)); // a second click while it runs
        // Runs the event loop until the signal arrives or the wait times out; the replies over the
        // bus can't be handled without it.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<CardVolume>(), card(drive));
        QCOMPARE(finished.at(0).at(1).value<CardEjector::Outcome>(), outcome);
        QCOMPARE(finished.at(0).at(2).toString(), message);
        QCOMPARE(udisks.calls(), calls);
        QVERIFY(!ejector.isEjecting(card(drive)));
    }

    void withoutUDisksObjectsNothingIsCalled()
    {
        TestSupport::FakeUDisks udisks(m_bus->connection());
        CardEjector ejector(m_bus->connection());
        QSignalSpy finished(&ejector, &CardEjector::finished);
        // A volume with neither a block nor a drive path, so there is no object on the bus that a
        // call could be sent to.
        CardVolume fromMountTable = card({});
        fromMountTable.blockObjectPath.clear();
        QVERIFY(!CardEjector::canEject(fromMountTable));
        // Called although canEject() said no: the caller still gets a finished signal with a hint
        // at another way, and not silence.
        ejector.eject(fromMountTable);
        QCOMPARE(finished.count(), 0); // answered later, like every other outcome
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).value<CardEjector::Outcome>(), CardEjector::Outcome::failed);
        QVERIFY(finished.at(0).at(2).toString().contains("file manager"));
        QVERIFY(udisks.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCardEjector)
#include "tst_card_ejector.moc"
