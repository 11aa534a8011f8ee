#include "core/io/digest.h"

#include <QtTest>

// The four checksums against known values (as sha256sum, md5sum and xxhsum
// print them), fed whole and in pieces.
class TestDigest : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("sha256 abc") << "sha256" << QByteArray("abc")
                                    << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("md5 abc") << "md5" << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("md5 empty") << "md5" << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("xxh64 abc") << "xxh64" << QByteArray("abc") << QByteArray("44bc2cf5ad770999");
        QTest::newRow("xxh64 empty") << "xxh64" << QByteArray() << QByteArray("ef46db3751d8e999");
        QTest::newRow("xxh128 abc") << "xxh128" << QByteArray("abc") << QByteArray("06b05ab6733a618578af5f94892f3950");
        QTest::newRow("xxh128 empty") << "XXH128" << QByteArray() << QByteArray("99aa06d3014798d86001c324468d497f");
    }

    void knownValues()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, hex);
        const auto algorithm = hashAlgorithmFromName(name);
        QVERIFY(algorithm);
        QCOMPARE(hashAlgorithmName(*algorithm), name.toLower());
        Digest whole(*algorithm);
        whole.update(input.constData(), static_cast<std::size_t>(input.size()));
        QCOMPARE(whole.finishHex(), hex);
        // Byte by byte, after a first value: the object starts afresh.
        whole.update("zzz", 3);
        whole.finishHex();
        for (const char c : input)
            whole.update(&c, 1);
        QCOMPARE(whole.finishHex(), hex);
        Digests several({HashAlgorithm::sha256, *algorithm});
        several.update(input.constData(), static_cast<std::size_t>(input.size()));
        QCOMPARE(digestIn(several.finishHex(), *algorithm), hex);
    }

    void unknownNames()
    {
        QVERIFY(!hashAlgorithmFromName("crc32"));
        QVERIFY(!hashAlgorithmFromName(""));
        QCOMPARE(hashAlgorithmFromName(" sha256 "), std::optional(HashAlgorithm::sha256));
    }
};

QTEST_GUILESS_MAIN(TestDigest)
#include "tst_digest.moc"
