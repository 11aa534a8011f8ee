#include "core/cards/block_device.h"
#include "core/cards/card_probe.h"
#include "core/cards/mount_table.h"

#include <QtTest>

class TestMountTable : public QObject
{
    Q_OBJECT

private slots:
    void parseMountInfo()
    {
        const QByteArray text =
            "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
            "28 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
            "46 28 7:0 / /media/me/EOS\\040DIGITAL rw,nosuid,nodev - vfat /dev/sdb1 rw,uid=1000\n"
            "47 28 254:1 /var/lib/x /srv/bound rw - ext4 /dev/vda1 rw\n"
            "broken line\n"
            "\n";
        const QList<MountEntry> entries = MountTable::parseMountInfo(text);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0], (MountEntry{"/proc", "proc", "proc", "/"}));
        QCOMPARE(entries[2], (MountEntry{"/media/me/EOS DIGITAL", "/dev/sdb1", "vfat", "/"}));
        QCOMPARE(entries[3].root, QString("/var/lib/x"));
    }

    void unescapeField_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("space") << QByteArray("/media/a\\040b") << "/media/a b";
        QTest::newRow("tab, newline, backslash") << QByteArray("\\011\\012\\134") << "\t\n\\";
        QTest::newRow("UTF-8 bytes kept") << QByteArray("/media/Kart\xc3\xa9") << QString::fromUtf8("/media/Kart\xc3\xa9");
        QTest::newRow("not octal") << QByteArray("a\\09z") << "a\\09z";
        QTest::newRow("cut short") << QByteArray("a\\04") << "a\\04";
    }

    void unescapeField()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QCOMPARE(MountTable::unescapeField(field), text);
    }

    void volumeCandidates()
    {
        const QList<MountEntry> entries{
            {"/proc", "proc", "proc", "/"},
            {"/", "/dev/vda1", "ext4", "/"},
            {"/srv/bound", "/dev/vda1", "ext4", "/var/lib/x"},  // a bind mount
            {"/media/me/CARD", "/dev/sdb1", "exfat", "/"},
            {"/mnt/card-again", "/dev/sdb1", "exfat", "/"},     // second mount of one device
            {"/snap/core/1", "/dev/loop3", "squashfs", "/"},
            {"/mnt/share", "server:/export", "nfs4", "/"},
        };
        QStringList mountPoints;
        for (const CardVolume &volume : MountTable::volumeCandidates(entries))
            mountPoints << volume.mountPoint + " " + volume.device;
        QCOMPARE(mountPoints, (QStringList{"/ /dev/vda1", "/media/me/CARD /dev/sdb1"}));
    }

    void decodeLinkName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << "EOS_DIGITAL" << "EOS_DIGITAL";
        QTest::newRow("space") << "NO\\x20NAME" << "NO NAME";
        QTest::newRow("slash") << "a\\x2fb" << "a/b";
        QTest::newRow("UTF-8 bytes") << "Kart\\xc3\\xa9" << QString::fromUtf8("Kart\xc3\xa9");
        QTest::newRow("not hex") << "a\\xzz" << "a\\xzz";
        QTest::newRow("cut short") << "a\\x2" << "a\\x2";
    }

    void decodeLinkName()
    {
        QFETCH(QString, name);
        QFETCH(QString, decoded);
        QCOMPARE(BlockDevice::decodeLinkName(name), decoded);
    }

    void removableMediaMountPoints_data()
    {
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<bool>("removable");
        QTest::newRow("udisks, Debian") << "/media/me/CARD" << true;
        QTest::newRow("udisks, Fedora") << "/run/media/me/CARD" << true;
        QTest::newRow("root") << "/" << false;
        QTest::newRow("mnt") << "/mnt/card" << false;
        QTest::newRow("media lookalike") << "/mediabackup" << false;
    }

    void removableMediaMountPoints()
    {
        QFETCH(QString, mountPoint);
        QFETCH(bool, removable);
        QCOMPARE(CardProbe::isRemovableMediaMountPoint(mountPoint), removable);
    }

    void probeOfAFolderWithACameraLayout()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("DCIM/100CANON")));
        CardVolume volume;
        volume.mountPoint = root.path();
        volume.device = "/dev/nonexistent-device";
        QVERIFY(CardProbe::complete(volume));
        QCOMPARE(volume.mediaFolders, QStringList{"DCIM"});
        QVERIFY(!volume.removable);
        QVERIFY(volume.bytesTotal > 0);
        QVERIFY(volume.bytesUsed() <= volume.bytesTotal);

        QTemporaryDir empty;
        CardVolume plain;
        plain.mountPoint = empty.path();
        plain.device = "/dev/nonexistent-device";
        QVERIFY(!CardProbe::complete(plain));
    }
};

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mount_table.moc"
