/*
 * Checks where the autostart entry is placed, what it contains, when it counts as switched on and
 * how the program path is quoted inside it. Tests that touch the disk first create a
 * TempDataFolder and expect AutostartEntry::path() to fall inside it, so the fixture must come
 * before any call or change to the environment. They then drive write, refresh and remove and look
 * at the resulting file directly, not only at the return values.
 */
#include "core/settings/autostart_entry.h"
#include "support/temp_data_folder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A file that cannot be opened gives "<missing>" instead of empty bytes, so a failed comparison
// tells an absent entry from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the whole file, since WriteOnly truncates. QFile creates no folders, so the tests call
// AutostartEntry::write first to have the autostart folder in place.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestAutostartEntry : public QObject
{
    Q_OBJECT

private slots:
    void location_data()
    {
        // Relative to the temporary home; "-" leaves XDG_CONFIG_HOME unset.
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("entry");
        QTest::newRow("XDG_CONFIG_HOME") << "config" << "config/autostart/tovanel.desktop";
        QTest::newRow("default") << "-" << ".config/autostart/tovanel.desktop";
        QTest::newRow("empty") << "" << ".config/autostart/tovanel.desktop";
    }

    void location()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, entry);
        TestSupport::TempDataFolder home;
        // Unset and empty are separate states of the environment, and both must fall back to
        // .config under the home.
        if (configHome == "-")
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", (configHome.isEmpty() ? QString() : home.path(configHome)).toLocal8Bit());
        QCOMPARE(AutostartEntry::path(), home.path(entry));
    }

    // The XDG base directory rules accept only absolute paths, so a relative value has to act as
    // if the variable were unset.
    void relativeConfigHomeIgnored()
    {
        TestSupport::TempDataFolder home;
        qputenv("XDG_CONFIG_HOME", "relative/config");
        QCOMPARE(AutostartEntry::path(), home.path(".config/autostart/tovanel.desktop"));
    }

    void writeAndRemove()
    {
        TestSupport::TempDataFolder home;
        QVERIFY(!AutostartEntry::isEnabled());
        QVERIFY(AutostartEntry::remove()); // nothing to remove is fine

        QVERIFY(AutostartEntry::write("/usr/bin/tovanel"));
        const QString path = home.path("config/autostart/tovanel.desktop");
        const QByteArray text = readFile(path);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // The leading newline ties the key to the start of a line: "\nExec=" cannot match inside
        // "TryExec=". The trailing one makes sure nothing follows the value.
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nExec=/usr/bin/tovanel --startup\n"));
        QVERIFY(text.contains("\nName=Tovanel\n"));
        QVERIFY(AutostartEntry::isEnabled());
        // The validator is optional; without it on the PATH this part is passed over and the test
        // still counts.
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.setProcessChannelMode(QProcess::MergedChannels);
            validate.start(validator, {path});
            QVERIFY(validate.waitForFinished());
            QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
        }

        // Written again with another program: the entry follows.
        QVERIFY(AutostartEntry::write("/opt/Tovanel 2/tovanel"));
        // A path with a space is quoted on its own, leaving --startup outside the quotes as a
        // separate argument.
        QVERIFY(readFile(path).contains("\nExec=\"/opt/Tovanel 2/tovanel\" --startup\n"));

        QVERIFY(AutostartEntry::remove());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!AutostartEntry::isEnabled());
    }

    // An entry made by another build is pointed at this one; one the desktop
    // switched off, or none at all, is left as it is.
    void refreshFollowsTheProgram()
    {
        TestSupport::TempDataFolder home;
        QVERIFY(AutostartEntry::refresh("/usr/bin/tovanel"));
        QVERIFY(!QFile::exists(AutostartEntry::path()));

        QVERIFY(AutostartEntry::write("/home/me/build-old/tovanel"));
        QVERIFY(AutostartEntry::refresh("/usr/bin/tovanel"));
        QCOMPARE(readFile(AutostartEntry::path()), AutostartEntry::content("/usr/bin/tovanel"));
        QVERIFY(AutostartEntry::isEnabled());

        // Built from the old program path, so a refresh that rewrote the entry would show twice:
        // in a changed Exec line and in the lost Hidden line.
        const QByteArray switchedOff = AutostartEntry::content("/home/me/build-old/tovanel") + "Hidden=true\n";
        QVERIFY(writeFile(AutostartEntry::path(), switchedOff));
        QVERIFY(AutostartEntry::refresh("/usr/bin/tovanel"));
        QCOMPARE(readFile(AutostartEntry::path()), switchedOff);
    }

    void switchedOffByTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("extraLine");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("as written") << QByteArray() << true;
        QTest::newRow("Hidden=true") << QByteArray("Hidden=true\n") << false;
        QTest::newRow("Hidden=false") << QByteArray("Hidden=false\n") << true;
        QTest::newRow("GNOME switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("Hidden in another group") << QByteArray("[Desktop Action x]\nHidden=true\n") << true;
    }

    void switchedOffByTheDesktop()
    {
        QFETCH(QByteArray, extraLine);
        QFETCH(bool, enabled);
        TestSupport::TempDataFolder home;
        QByteArray content = AutostartEntry::content("/usr/bin/tovanel");
        // Taken out so that the row's extra line never sits beside a second value for the same
        // key. The "as written" row therefore also shows that an entry without the key is enabled.
        content.replace("X-GNOME-Autostart-enabled=true\n", "");
        QVERIFY(AutostartEntry::write("/usr/bin/tovanel"));
        QVERIFY(writeFile(AutostartEntry::path(), content + extraLine));
        QCOMPARE(AutostartEntry::isEnabled(), enabled);
    }

    // Two layers of escaping add up: the quoting puts a backslash before $, " and \, then the
    // desktop file's string rules double each backslash. So $x becomes \\$x, and a single
    // backslash becomes four. A percent sign is doubled, as it would otherwise start a field code,
    // but needs no quotes.
    void quoteExecArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "/usr/bin/tovanel" << "/usr/bin/tovanel";
        QTest::newRow("space") << "/opt/My Apps/tovanel" << "\"/opt/My Apps/tovanel\"";
        QTest::newRow("percent") << "/opt/100%/tovanel" << "/opt/100%%/tovanel";
        QTest::newRow("dollar") << "/opt/$x/tovanel" << "\"/opt/\\\\$x/tovanel\"";
        QTest::newRow("quote") << "/opt/a\"b" << "\"/opt/a\\\\\"b\"";
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
        QTest::newRow("empty") << "" << "\"\"";
    }

    void quoteExecArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, value);
        QCOMPARE(AutostartEntry::quoteExecArgument(argument), value);
    }
};

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
