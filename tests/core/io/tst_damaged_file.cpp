#include "core/io/damaged_file.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QDateTime evening(QDate(2026, 12, 15), QTime(23, 15, 2));

} // namespace

class TestDamagedFile : public QObject
{
    Q_OBJECT

private slots:
    void fileIsRenamedBesideWithItsBytes()
    {
        QTemporaryDir dir;
        const QByteArray bytes("{\"presets\":[\0\0\0", 15);
        QVERIFY(writeFile(dir.filePath("presets.json"), bytes));

        const auto kept = DamagedFile::keepAside(dir.filePath("presets.json"), evening);

        QVERIFY(kept.succeeded());
        QCOMPARE(kept.fileName, QStringLiteral("presets.json"));
        QCOMPARE(kept.keptAsName, QStringLiteral("presets.json.damaged-2026-12-15-231502"));
        QCOMPARE(entries(dir.path()), QStringList{kept.keptAsName});
        QCOMPARE(readFile(dir.filePath(kept.keptAsName)), bytes);
    }

    void folderInThePlaceOfTheFileIsKeptWhole()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("app_settings.json/inside.txt"), "mine"));

        const auto kept = DamagedFile::keepAside(dir.filePath("app_settings.json"), evening);

        QVERIFY(kept.succeeded());
        QVERIFY(!QFileInfo::exists(dir.filePath("app_settings.json")));
        QCOMPARE(readFile(dir.filePath(kept.keptAsName + "/inside.txt")), QByteArray("mine"));
    }

    void sameSecondTakesTheNextFreeName()
    {
        QTemporaryDir dir;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(writeFile(dir.filePath("transfer_state.json"), QByteArray::number(i)));
            names.append(DamagedFile::keepAside(dir.filePath("transfer_state.json"), evening).keptAsName);
        }
        const QString base = QStringLiteral("transfer_state.json.damaged-2026-12-15-231502");
        QCOMPARE(names, (QStringList{base, base + "-2", base + "-3"}));
        QCOMPARE(readFile(dir.filePath(base + "-3")), QByteArray("2"));
    }

    void onlyTheNewestFiveCopiesOfThatFileStay()
    {
        QTemporaryDir dir;
        // Copies of another file and other names are not touched.
        QVERIFY(writeFile(dir.filePath("app_settings.json.damaged-2020-01-01-000000"), "other"));
        QVERIFY(writeFile(dir.filePath("presets.json.bak"), "mine"));
        QVERIFY(writeFile(dir.filePath("presets.json.damaged-2019-01-01-000000/inside"), "old folder"));
        QStringList made;
        for (int day = 1; day <= 7; ++day) {
            QVERIFY(writeFile(dir.filePath("presets.json"), QByteArray::number(day)));
            const auto kept = DamagedFile::keepAside(dir.filePath("presets.json"),
                                                     QDateTime(QDate(2026, 3, day), QTime(8, 0)));
            QVERIFY(kept.succeeded());
            made.append(kept.keptAsName);
        }
        QStringList expected = made.mid(2);
        expected << "app_settings.json.damaged-2020-01-01-000000" << "presets.json.bak";
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
        QCOMPARE(readFile(dir.filePath(made.last())), QByteArray("7"));
    }

    void aFileThatCannotBeMovedIsLeftAsItIs()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("data/presets.json"), "[1,2"));
        TestSupport::ReadOnlyFolder readOnly(dir.filePath("data"));
        if (!readOnly.isEffective())
            QSKIP("this file system lets every write through, even into a read-only folder");

        const auto kept = DamagedFile::keepAside(dir.filePath("data/presets.json"), evening);

        QVERIFY(!kept.succeeded());
        QVERIFY(!kept.error.isEmpty());
        readOnly.restore();
        QCOMPARE(entries(dir.filePath("data")), QStringList{"presets.json"});
        QCOMPARE(readFile(dir.filePath("data/presets.json")), QByteArray("[1,2"));
    }
};

QTEST_GUILESS_MAIN(TestDamagedFile)
#include "tst_damaged_file.moc"
