#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The preset editor's backup base folders: up to three, each a text input
// with "Pick" and a cross that removes it, and "Add backup folder" below
// while there is room. Each gets the preset's subfolder template, as the
// base destination does. Disabling the widget makes it read-only.
class BackupFoldersEditor : public QWidget
{
    Q_OBJECT

public:
    explicit BackupFoldersEditor(const QStringList &folders, QWidget *parent = nullptr);

    // The texts trimmed, blank ones left out, in order.
    QStringList folders() const;

private:
    void addRow(const QString &text);
    void removeRow(QWidget *row);
    void pickFor(QLineEdit *edit);
    void refreshAddButton();

    QVBoxLayout *m_rows;
    QPushButton *m_addButton;
    QList<QLineEdit *> m_edits;
};
