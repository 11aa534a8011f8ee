#pragma once

#include "gui/style/icons.h"
#include "gui/widgets/rounded_dialog.h"

#include <QList>
#include <QStringList>

class IconBadge;
class PageMarkers;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct OnboardingPage
{
    QString title;
    QString body;
    QStringList bullets;
    Icons::Shape icon;
};

// The three-page welcome tutorial. "Skip" and "Get started" report
// completed() and close it; nothing else does, not a click beside it nor
// Escape, so a first run cannot lose it by accident.
class OnboardingDialog : public RoundedDialog
{
    Q_OBJECT

public:
    explicit OnboardingDialog(QWidget *parent = nullptr);

    static QList<OnboardingPage> pages();

    int currentPage() const { return m_page; }
    QString stepText() const;

signals:
    // The user finished or skipped the tutorial.
    void completed();

public slots:
    void reject() override;

private:
    void showPage(int index);
    void finish();

    QList<OnboardingPage> m_pages;
    int m_page = 0;
    IconBadge *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QWidget *m_bullets;
    QVBoxLayout *m_bulletLayout;
    PageMarkers *m_markers;
    QLabel *m_step;
    QPushButton *m_back;
    QPushButton *m_skip;
    QPushButton *m_next;
};
