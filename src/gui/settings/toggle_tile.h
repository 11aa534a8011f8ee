#pragma once

#include <QFrame>

class QLabel;
class ToggleSwitch;

// A framed settings row: bold title, a sentence saying what the current choice
// does, and a switch at the right. setValue() shows a value without
// reporting it; a flip by the user is reported through changed() and stays
// shown only if the owner sets the value it reported.
class ToggleTile : public QFrame
{
    Q_OBJECT

public:
    ToggleTile(const QString &title, const QString &onText, const QString &offText, QWidget *parent = nullptr);

    void setValue(bool on);
    // The sentences for on and off, when what the choice does depends on
    // the desktop.
    void setSentences(const QString &onText, const QString &offText);
    bool value() const;
    QString title() const;
    QString subtitle() const;
    ToggleSwitch *toggle() const { return m_switch; }

signals:
    void changed(bool on);

private:
    QString m_onText;
    QString m_offText;
    QLabel *m_title;
    QLabel *m_subtitle;
    ToggleSwitch *m_switch;
};
