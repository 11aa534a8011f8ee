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

    // What the switch shows is what the next job gets.
    void setVerifiedCopy(bool on);
    bool verifiedCopy() const;
    // How many drives the next job copies to (the destination and its
    // backups): the line beside the switch names them.
    void setDriveCount(int count);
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
    // The line beside the switch: verified or not, with which checksum, on
    // how many drives.
    void describeVerification();

    int m_driveCount = 1;
    ToggleSwitch *m_verifySwitch;
    QLabel *m_verifyState;
    QComboBox *m_hashMenu;
    ElidedLabel *m_refusal;
    QPushButton *m_startButton;
    QPushButton *m_queueButton;
};
