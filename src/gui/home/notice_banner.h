#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QVBoxLayout;

// A quiet strip at the top of the home screen for what the app must tell the
// user without stopping them (a data file kept aside, a save that fails).
// One line per notice; a notice the user may close has a close button.
// Hidden while it has no notice.
class NoticeBanner : public QFrame
{
    Q_OBJECT

public:
    struct Notice
    {
        QString id;
        QString text;
        bool dismissible = false;

        bool operator==(const Notice &) const = default;
    };

    explicit NoticeBanner(QWidget *parent = nullptr);

    void setNotices(const QList<Notice> &notices);
    QList<Notice> notices() const { return m_notices; }

signals:
    // The user closed the notice with this id.
    void dismissed(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeRow(const Notice &notice);

    QList<Notice> m_notices;
    QVBoxLayout *m_rows;
};
