/*
 * Lays out the verification controls and the two job buttons, and turns them into settings the
 * host can read and signals it can act on. Apart from the drive count, the state lives in the
 * widgets themselves, and the getters read it back from there. A change of switch, checksum or
 * drive count ends in describeVerification(), which rewrites the line beside the switch from all
 * three. A flip by the user is also sent to the host, while setVerifiedCopy() stays silent.
 */
#include "gui/card/card_footer.h"

#include "gui/style/theme.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/styled_label.h"
#include "gui/widgets/surface_combo_box.h"
#include "gui/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *actionButton(const QString &text, const QString &name, int weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    // Enter presses the focused button as Space does (outside a dialog a
    // button takes Enter only when it is an auto-default one).
    button->setAutoDefault(true);
    // QFont weights are on the same scale as the style sheet's font-weight, so they go in as plain
    // numbers: DemiBold as 600, Black as 900.
    button->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;").arg(Theme::fontBody + 1).arg(weight));
    return button;
}

} // namespace

CardFooter::CardFooter(QWidget *parent)
    : QWidget(parent)
    , m_verifySwitch(new ToggleSwitch(this))
    , m_verifyState(makeStyledLabel({}, Theme::fontSecondary + 1, QFont::Normal, Theme::hintText, this))
    , m_hashMenu(new SurfaceComboBox(this))
    , m_refusal(new ElidedLabel({}, this))
    , m_startButton(actionButton(tr("Start Transfer"), QStringLiteral("startTransferButton"), QFont::Black, this))
    , m_queueButton(actionButton(tr("Add to Queue"), QStringLiteral("addToQueueButton"), QFont::DemiBold, this))
{
    setObjectName(QStringLiteral("cardFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::spaceXl, Theme::spaceXs, Theme::spaceXl, Theme::spaceXl);
    column->setSpacing(Theme::spaceS);

    auto *verifyRow = new QHBoxLayout;
    verifyRow->setSpacing(Theme::spaceXs);
    m_verifySwitch->setObjectName(QStringLiteral("verifiedCopySwitch"));
    m_verifySwitch->setAccessibleName(tr("Verified copy"));
    // The line is rewritten before the signal goes out, so a handler finds the text already
    // matching the switch.
    connect(m_verifySwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        describeVerification();
        emit verifiedCopyChangeRequested(on);
    });
    auto *verifyTitle = makeStyledLabel(tr("Verified copy"), Theme::fontBody, QFont::DemiBold, Theme::text, this);
    m_verifyState->setObjectName(QStringLiteral("verifiedCopyState"));
    // With its width hint ignored, a long text cannot widen the footer; the label takes what the
    // row has left over.
    m_verifyState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The hash that verifies the copies and heads the checksum files.
    m_hashMenu->setObjectName(QStringLiteral("hashMenu"));
    m_hashMenu->setAccessibleName(tr("Checksum"));
    m_hashMenu->setToolTip(tr("Checksum that verifies the copies and fills the manifests"));
    m_hashMenu->setMinimumHeight(30);
    m_hashMenu->setFixedHeight(30);
    // Each entry carries its algorithm as a number, and the getter and setter go by that number,
    // not by position. The first entry is what stays selected until setHashAlgorithm() is called.
    for (const HashAlgorithm algorithm :
         {HashAlgorithm::sha256, HashAlgorithm::xxh64, HashAlgorithm::xxh128, HashAlgorithm::md5})
        m_hashMenu->addItem(hashAlgorithmLabel(algorithm), int(algorithm));
    m_hashMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected once the entries are in, because adding the first one already moves the index from
    // -1 to 0. The first text comes from setVerifiedCopy(false) at the end of the constructor.
    connect(m_hashMenu, &QComboBox::currentIndexChanged, this, &CardFooter::describeVerification);
    verifyRow->addWidget(m_verifySwitch);
    verifyRow->addWidget(verifyTitle);
    verifyRow->addWidget(m_verifyState, 1);
    verifyRow->addWidget(m_hashMenu);
    column->addLayout(verifyRow);

    m_refusal->setObjectName(QStringLiteral("refusalLabel"));
    m_refusal->setFontStyle(Theme::fontSecondary + 1, QFont::DemiBold);
    m_refusal->setColor(Theme::amber);
    m_refusal->setMaxLines(2);
    m_refusal->hide();
    column->addWidget(m_refusal);

    connect(m_startButton, &QPushButton::clicked, this, &CardFooter::startRequested);
    column->addWidget(m_startButton);
    m_queueButton->setProperty("kind", QStringLiteral("outlined"));
    connect(m_queueButton, &QPushButton::clicked, this, &CardFooter::queueRequested);
    column->addWidget(m_queueButton);
    setVerifiedCopy(false);
    setReady(false);
}

void CardFooter::setVerifiedCopy(bool on)
{
    if (m_verifySwitch->isChecked() != on) {
        // Without the blocker, toggled would send the host's own setting back to it as a user's
        // change. The blocked signal also skips the handler that rewrites the line, hence the
        // direct call below.
        const QSignalBlocker quiet(m_verifySwitch);
        m_verifySwitch->setChecked(on);
    }
    describeVerification();
}

bool CardFooter::verifiedCopy() const
{
    return m_verifySwitch->isChecked();
}

void CardFooter::setDriveCount(int count)
{
    // The destination itself counts, so the text never goes below one drive: 0 and 1 both give "on
    // 1 drive", 3 gives "on 3 drives".
    m_driveCount = qMax(1, count);
    describeVerification();
}

void CardFooter::describeVerification()
{
    const QString hash = hashAlgorithmLabel(hashAlgorithm());
    if (m_verifySwitch->isChecked()) {
        const QString drives = m_driveCount == 1 ? tr("1 drive") : tr("%1 drives").arg(m_driveCount);
        // Short beside the switch: the checksum menu right of it names the hash.
        m_verifyState->setText(tr("on %1").arg(drives));
        m_verifyState->setToolTip(tr("The next job reads every copy back and checks it with %1, on %2.").arg(hash, drives));
    } else {
        m_verifyState->setText(tr("off: copies are not checked"));
        m_verifyState->setToolTip(tr("The next job copies without reading the copies back."));
    }
}

HashAlgorithm CardFooter::hashAlgorithm() const
{
    return HashAlgorithm(m_hashMenu->currentData().toInt());
}

void CardFooter::setHashAlgorithm(HashAlgorithm algorithm)
{
    // findData() gives -1 for an algorithm the menu does not list, which would clear the
    // selection, so a new algorithm has to be added to the constructor's list too.
    m_hashMenu->setCurrentIndex(m_hashMenu->findData(int(algorithm)));
}

void CardFooter::setReady(bool ready)
{
    m_startButton->setEnabled(ready);
    m_queueButton->setEnabled(ready);
}

void CardFooter::showRefusal(const QString &text)
{
    m_refusal->setText(text);
    // The label shows at most two lines; the tooltip keeps the whole text within reach.
    m_refusal->setToolTip(text);
    m_refusal->show();
}

void CardFooter::hideRefusal()
{
    m_refusal->hide();
}

QString CardFooter::refusalText() const
{
    // Hiding leaves the old text in the label, so the hidden flag decides whether there is a
    // refusal.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}
