#include "gui/widgets/folder_picker.h"
#include "support/temp_data_folder.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

// The folder dialog behind every "choose a folder".
class TestFolderPicker : public QObject
{
    Q_OBJECT

private:
    TestSupport::TempDataFolder m_home;

private slots:
    void init()
    {
        FolderPicker::resetStartFolder();
        FolderPicker::setFunction({});
    }

    void destinationMayNotExistYet()
    {
        QVERIFY(QDir().mkpath(m_home.path(QStringLiteral("archive"))));
        const QString fresh = m_home.path(QStringLiteral("archive/2025-03-14 wedding"));
        FolderDialog dialog(nullptr, FolderPicker::Purpose::destination);
        dialog.setDirectory(m_home.path(QStringLiteral("archive")));
        dialog.selectFile(fresh);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenFolder(), fresh);
        // Nothing is made on the disk until a copy runs.
        QVERIFY(!QFileInfo::exists(fresh));
    }

    void destinationNeedsAnExistingParent()
    {
        FolderDialog dialog(nullptr, FolderPicker::Purpose::destination);
        dialog.selectFile(m_home.path(QStringLiteral("no/such/parent/folder")));
        QTimer::singleShot(0, [] {
            // The dialog's own complaint about the missing folder.
            if (QWidget *box = QApplication::activeModalWidget(); box && qobject_cast<QDialog *>(box)
                && !qobject_cast<FolderDialog *>(box))
                box->close();
        });
        dialog.accept();
        QVERIFY(dialog.chosenFolder().isEmpty());
    }

    void sourceMustExist()
    {
        FolderDialog dialog(nullptr, FolderPicker::Purpose::source);
        dialog.selectFile(m_home.path(QStringLiteral("not there")));
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget(); box && !qobject_cast<FolderDialog *>(box))
                box->close();
        });
        dialog.accept();
        QVERIFY(dialog.chosenFolder().isEmpty());

        QVERIFY(QDir().mkpath(m_home.path(QStringLiteral("card"))));
        FolderDialog again(nullptr, FolderPicker::Purpose::source);
        again.setDirectory(m_home.path(QStringLiteral("card")));
        again.accept();
        QCOMPARE(again.chosenFolder(), m_home.path(QStringLiteral("card")));
    }

    void opensWhereTheLastPickWasMade()
    {
        // First the removable media folder, or home without one.
        const QString first = FolderPicker::startFolder();
        QVERIFY(QFileInfo(first).isDir());
        QVERIFY(first.contains(QStringLiteral("media")) || first == QDir::homePath());

        QVERIFY(QDir().mkpath(m_home.path(QStringLiteral("picked"))));
        FolderPicker::setFunction([&](QWidget *) { return std::optional(m_home.path(QStringLiteral("picked"))); });
        QCOMPARE(FolderPicker::pick(nullptr), std::optional(m_home.path(QStringLiteral("picked"))));
        QCOMPARE(FolderPicker::startFolder(), m_home.path(QStringLiteral("picked")));
        QCOMPARE(FolderDialog(nullptr, FolderPicker::Purpose::source).directory().absolutePath(),
                 m_home.path(QStringLiteral("picked")));

        // A destination still to be made: the next picker opens at its parent.
        FolderPicker::setFunction([&](QWidget *) { return std::optional(m_home.path(QStringLiteral("picked/new day"))); });
        FolderPicker::pick(nullptr, FolderPicker::Purpose::destination);
        QCOMPARE(FolderPicker::startFolder(), m_home.path(QStringLiteral("picked")));

        // A cancel changes nothing.
        FolderPicker::setFunction([](QWidget *) { return std::optional<QString>(); });
        QVERIFY(!FolderPicker::pick(nullptr));
        QCOMPARE(FolderPicker::startFolder(), m_home.path(QStringLiteral("picked")));
    }
};

QTEST_MAIN(TestFolderPicker)
#include "tst_folder_picker.moc"
