#pragma once

#include "core/io/digest.h"

#include <QWidget>

class ElidedLabel;
class QComboBox;
class QLabel;
class QPushButton;
class ToggleSwitch;

// The part of the transfer card that always stays in view: the "Verified
// copy" switch with the checksum menu beside it, why the last press handed
// no job over, and "Start Transfer" and "Add to Queue". The checksum menu
// holds the next job's hash.
class CardFooter : public QWidget
{
    Q_OBJECT

public:
    explicit CardFooter(QWidget *parent = nullptr);

    void setVerifiedCopy(bool on);
    HashAlgorithm hashAlgorithm() const;
    void setHashAlgorithm(HashAlgorithm algorithm);
    // Both buttons take a job only while source and destination are set.
    void setReady(bool ready);

    // Shown next to the buttons until hidden or replaced.
    void showRefusal(const QString &text);
    void hideRefusal();
    // Empty while none is shown.
    QString refusalText() const;

signals:
    void startRequested();
    void queueRequested();
    // The switch was flipped by the user; the host owns the setting.
    void verifiedCopyChangeRequested(bool on);

private:
    ToggleSwitch *m_verifySwitch;
    QLabel *m_verifyState;
    QComboBox *m_hashMenu;
    ElidedLabel *m_refusal;
    QPushButton *m_startButton;
    QPushButton *m_queueButton;
};
