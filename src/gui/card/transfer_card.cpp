#include "gui/card/transfer_card.h"

#include "core/presets/destination_template.h"
#include "core/presets/preset_store.h"
#include "core/presets/preset_summary.h"
#include "core/transfer/transfer_engine.h"
#include "gui/card/path_tile.h"
#include "gui/card/preset_dropdown.h"
#include "gui/card/quick_preset_button.h"
#include "gui/presets/manage_presets_dialog.h"
#include "gui/style/theme.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/folder_picker.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/pill_label.h"
#include "gui/widgets/small_chip_button.h"
#include "gui/widgets/styled_label.h"
#include "gui/widgets/toggle_switch.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int quickPresetCount = 3;

QPushButton *actionButton(const QString &text, const QString &name, int weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;").arg(Theme::fontBody + 1).arg(weight));
    return button;
}

} // namespace

TransferCard::TransferCard(PresetStore &presetStore, TransferEngine &engine, QWidget *parent)
    : QWidget(parent)
    , m_presetStore(presetStore)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("transferCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cardScroll"));
    // A container, not a stop for Tab: keyboard focus moving through the
    // controls scrolls them into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_setup = buildSetup();
    m_scroll->setWidget(m_setup);
    // The scroll area hides its content's size changes from this widget's
    // host; pass them on.
    m_setup->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
    m_footer = buildFooter();
    layout->addWidget(m_footer);

    connect(&m_presetStore, &PresetStore::changed, this, &TransferCard::refreshFromStore);
    refreshFromStore();
    refreshPaths();
}

QWidget *TransferCard::buildSetup()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("transferCardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(Theme::spaceXl, Theme::spaceXl, Theme::spaceXl, Theme::spaceS);
    column->setSpacing(Theme::spaceM);

    column->addWidget(buildHeader(content));
    column->addWidget(buildStatusLine(content));
    column->addSpacing(2);
    column->addWidget(buildPresetRow(content));

    m_quickHeading = makeStyledLabel(tr("Quick presets"), Theme::fontSecondary, QFont::DemiBold,
                                     Theme::secondaryText, content);
    m_quickHeading->setObjectName(QStringLiteral("quickPresetsHeading"));
    column->addWidget(m_quickHeading);
    m_quickRow = new QWidget(content);
    m_quickRow->setObjectName(QStringLiteral("quickPresetsRow"));
    m_quickLayout = new QHBoxLayout(m_quickRow);
    m_quickLayout->setContentsMargins(0, 0, 0, 0);
    m_quickLayout->setSpacing(Theme::spaceS);
    column->addWidget(m_quickRow);

    m_sourceTile = new PathTile(Icons::Shape::sdCard, tr("Source"), content);
    m_sourceTile->setObjectName(QStringLiteral("sourceTile"));
    connect(m_sourceTile, &QAbstractButton::clicked, this, &TransferCard::pickSource);
    column->addWidget(m_sourceTile);
    m_destinationTile = new PathTile(Icons::Shape::folder, tr("Destination"), content);
    m_destinationTile->setObjectName(QStringLiteral("destinationTile"));
    connect(m_destinationTile, &QAbstractButton::clicked, this, &TransferCard::pickDestination);
    column->addWidget(m_destinationTile);

    auto *badges = new QWidget(content);
    badges->setObjectName(QStringLiteral("summaryBadges"));
    m_badgeLayout = new FlowLayout(badges, 6, 6);
    column->addWidget(badges);
    column->addStretch(1);
    return content;
}

QWidget *TransferCard::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QGridLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(Theme::spaceS);
    layout->setVerticalSpacing(2);
    auto *title = makeStyledLabel(QStringLiteral("Tovanel"), 28, QFont::Black, Theme::text, header);
    title->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(title, 0, 0);
    auto *settings = new IconButton(Icons::Shape::sliders, Theme::text, tr("Settings"), header);
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setDiameter(38);
    connect(settings, &QAbstractButton::clicked, this, &TransferCard::openSettingsRequested);
    layout->addWidget(settings, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    auto *subtitle = makeStyledLabel(tr("Choose a source and destination to start transferring."),
                                     Theme::fontSecondary + 1, QFont::Normal, Theme::hintText, header);
    subtitle->setObjectName(QStringLiteral("cardSubtitle"));
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    return header;
}

QWidget *TransferCard::buildStatusLine(QWidget *parent)
{
    m_statusBox = new QFrame(parent);
    m_statusBox->setObjectName(QStringLiteral("sdStatusBox"));
    m_statusBox->setStyleSheet(QStringLiteral("#sdStatusBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(Theme::css(Theme::surface), Theme::css(Theme::border)));
    auto *layout = new QHBoxLayout(m_statusBox);
    layout->setContentsMargins(Theme::spaceS, 8, Theme::spaceS, 8);
    layout->setSpacing(Theme::spaceXs);
    auto *icon = new QLabel(m_statusBox);
    icon->setPixmap(Icons::icon(Icons::Shape::sdCard, Theme::lightBlue, 16).pixmap(16, 16));
    icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    layout->addWidget(icon);
    m_statusLabel = new ElidedLabel({}, m_statusBox);
    m_statusLabel->setObjectName(QStringLiteral("sdStatusLabel"));
    m_statusLabel->setFontStyle(Theme::fontSecondary + 1);
    m_statusLabel->setColor(Theme::secondaryText);
    layout->addWidget(m_statusLabel, 1);
    m_statusBox->setVisible(false);
    return m_statusBox;
}

QWidget *TransferCard::buildPresetRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::spaceXs);
    m_presetDropdown = new PresetDropdown(row);
    connect(m_presetDropdown, &PresetDropdown::presetPicked, this, &TransferCard::pickPreset);
    layout->addWidget(m_presetDropdown, 1);
    m_manageButton = new SmallChipButton(Icons::Shape::gear, tr("Manage"), row);
    m_manageButton->setObjectName(QStringLiteral("manageButton"));
    connect(m_manageButton, &QAbstractButton::clicked, this, &TransferCard::openManagePresets);
    layout->addWidget(m_manageButton);
    return row;
}

QWidget *TransferCard::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("cardFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(Theme::spaceXl, Theme::spaceXs, Theme::spaceXl, Theme::spaceXl);
    column->setSpacing(Theme::spaceS);

    auto *verifyRow = new QHBoxLayout;
    verifyRow->setSpacing(Theme::spaceXs);
    m_verifySwitch = new ToggleSwitch(footer);
    m_verifySwitch->setObjectName(QStringLiteral("verifiedCopySwitch"));
    m_verifySwitch->setAccessibleName(tr("Verified copy"));
    connect(m_verifySwitch, &ToggleSwitch::toggled, this, &TransferCard::verifiedCopyChangeRequested);
    auto *verifyTitle = makeStyledLabel(tr("Verified copy"), Theme::fontBody, QFont::DemiBold, Theme::text, footer);
    m_verifyState = makeStyledLabel({}, Theme::fontSecondary + 1, QFont::Normal, Theme::hintText, footer);
    m_verifyState->setObjectName(QStringLiteral("verifiedCopyState"));
    m_verifyState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    verifyRow->addWidget(m_verifySwitch);
    verifyRow->addWidget(verifyTitle);
    verifyRow->addWidget(m_verifyState, 1);
    column->addLayout(verifyRow);

    m_refusal = new ElidedLabel({}, footer);
    m_refusal->setObjectName(QStringLiteral("refusalLabel"));
    m_refusal->setFontStyle(Theme::fontSecondary + 1, QFont::DemiBold);
    m_refusal->setColor(Theme::amber);
    m_refusal->setMaxLines(2);
    m_refusal->hide();
    column->addWidget(m_refusal);

    m_startButton = actionButton(tr("Start Transfer"), QStringLiteral("startTransferButton"), QFont::Black, footer);
    connect(m_startButton, &QPushButton::clicked, this, [this] { handJobToEngine(true); });
    column->addWidget(m_startButton);
    m_queueButton = actionButton(tr("Add to Queue"), QStringLiteral("addToQueueButton"), QFont::DemiBold, footer);
    m_queueButton->setProperty("kind", QStringLiteral("outlined"));
    connect(m_queueButton, &QPushButton::clicked, this, [this] { handJobToEngine(false); });
    column->addWidget(m_queueButton);
    setVerifiedCopy(false);
    return footer;
}

QSize TransferCard::sizeHint() const
{
    // The whole set-up without scrolling, then the footer.
    return {m_setup->sizeHint().width(), m_setup->sizeHint().height() + m_footer->sizeHint().height()};
}

int TransferCard::heightForWidth(int width) const
{
    const auto partFor = [width](const QWidget *part) {
        return part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
    };
    return partFor(m_setup) + partFor(m_footer);
}

QSize TransferCard::minimumSizeHint() const
{
    return {m_setup->minimumSizeHint().width(), m_footer->minimumSizeHint().height() + 96};
}

bool TransferCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_setup && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void TransferCard::setDefaults(DuplicateAction duplicateAction, SortMode sortMode)
{
    m_defaultDuplicateAction = duplicateAction;
    m_defaultSortMode = sortMode;
    refreshBadges(m_presetStore.selectedPreset());
}

void TransferCard::setSdStatusLine(const QString &line)
{
    m_statusLabel->setText(line.trimmed());
    m_statusLabel->setToolTip(line.trimmed());
    m_statusBox->setVisible(!line.trimmed().isEmpty());
}

void TransferCard::setVerifiedCopy(bool on)
{
    if (m_verifySwitch->isChecked() != on) {
        const QSignalBlocker quiet(m_verifySwitch);
        m_verifySwitch->setChecked(on);
    }
    m_verifyState->setText(on ? tr("every file checked after copying") : tr("off: copies are not checked"));
    m_verifyState->setToolTip(m_verifyState->text());
}

void TransferCard::refreshFromStore()
{
    const QList<TransferPreset> presets = m_presetStore.presets();
    const std::optional<TransferPreset> selected = m_presetStore.selectedPreset();
    m_presetDropdown->setPresets(presets, m_presetStore.selectedPresetId());
    refreshQuickPresets(presets);
    refreshBadges(selected);
    refreshPaths();
}

void TransferCard::refreshQuickPresets(const QList<TransferPreset> &presets)
{
    // Old tiles may be in the middle of delivering their click: detach them
    // now and delete them once control is back in the event loop.
    while (QLayoutItem *item = m_quickLayout->takeAt(0)) {
        if (QWidget *tile = item->widget()) {
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        delete item;
    }
    // New tiles would join the end of the tab chain; keep them where they
    // are seen, between "Manage" and the Source tile.
    QWidget *previous = m_manageButton;
    for (const TransferPreset &preset : presets.mid(0, quickPresetCount)) {
        auto *tile = new QuickPresetButton(preset, m_quickRow);
        connect(tile, &QAbstractButton::clicked, this, [this, preset] { runQuickPreset(preset); });
        m_quickLayout->addWidget(tile, 1);
        QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    QWidget::setTabOrder(previous, m_sourceTile);
    // Fewer than three tiles still take a third of the row each.
    for (qsizetype i = presets.size(); i < quickPresetCount && !presets.isEmpty(); ++i)
        m_quickLayout->addStretch(1);
    m_quickHeading->setVisible(!presets.isEmpty());
    m_quickRow->setVisible(!presets.isEmpty());
}

void TransferCard::refreshBadges(const std::optional<TransferPreset> &selected)
{
    m_badgeLayout->clear();
    const QStringList texts = PresetSummary::cardBadges(selected, m_defaultDuplicateAction, m_defaultSortMode);
    for (const QString &text : texts) {
        auto *badge = new PillLabel(text, m_badgeLayout->parentWidget());
        badge->setObjectName(QStringLiteral("summaryBadge"));
        badge->setToolTip(text);
        m_badgeLayout->addWidget(badge);
    }
}

void TransferCard::refreshPaths()
{
    m_sourceTile->setValue(m_sourcePath.value_or(QString()), tr("Choose source folder"));
    m_destinationTile->setValue(m_destinationPath.value_or(QString()), destinationHint());
    const bool ready = m_sourcePath.has_value() && m_destinationPath.has_value();
    m_startButton->setEnabled(ready);
    m_queueButton->setEnabled(ready);
    // A refusal spoke of the set-up as it was; any change makes it stale.
    m_refusal->hide();
}

QString TransferCard::refusalText() const
{
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void TransferCard::pickSource()
{
    if (const std::optional<QString> folder = FolderPicker::pick(this, FolderPicker::Purpose::source))
        setSource(*folder);
}

void TransferCard::setSource(const QString &folder)
{
    m_sourcePath = folder;
    refreshPaths();
    applyPresetDestinationIfPossible();
}

void TransferCard::pickDestination()
{
    const std::optional<QString> folder = FolderPicker::pick(this, FolderPicker::Purpose::destination);
    if (!folder)
        return;
    m_destinationPath = *folder;
    refreshPaths();
}

TransferCard::PathTarget TransferCard::dropTargetAt(const QPoint &position) const
{
    const QRect destination(m_destinationTile->mapTo(this, QPoint(0, 0)), m_destinationTile->size());
    return m_destinationTile->isVisibleTo(this) && destination.contains(position) ? PathTarget::destination
                                                                                  : PathTarget::source;
}

void TransferCard::dropFolder(const QString &folder, PathTarget target)
{
    if (target == PathTarget::source) {
        setSource(folder);
        return;
    }
    m_destinationPath = folder;
    refreshPaths();
}

void TransferCard::setDropHighlight(std::optional<PathTarget> target)
{
    m_sourceTile->setHighlighted(target == PathTarget::source);
    m_destinationTile->setHighlighted(target == PathTarget::destination);
}

void TransferCard::pickPreset(const QString &id)
{
    // The store shows the new selection before it saves, so the destination
    // below already follows the picked preset.
    m_presetStore.selectPreset(id);
    applyPresetDestinationIfPossible();
}

void TransferCard::applyPresetDestinationIfPossible()
{
    const std::optional<TransferPreset> selected = m_presetStore.selectedPreset();
    if (!selected || !m_sourcePath)
        return;
    if (const std::optional<QString> destination = DestinationTemplate::presetDestination(*selected, *m_sourcePath)) {
        m_destinationPath = destination;
        refreshPaths();
    }
}

void TransferCard::openManagePresets()
{
    ManagePresetsDialog dialog(m_presetStore, window());
    dialog.exec();
    // The selection or the selected preset's base or template may have changed.
    applyPresetDestinationIfPossible();
}

void TransferCard::runQuickPreset(const TransferPreset &preset)
{
    const std::optional<QString> source = FolderPicker::pick(this, FolderPicker::Purpose::source);
    if (!source)
        return;
    std::optional<QString> destination = DestinationTemplate::presetDestination(preset, *source);
    if (!destination) {
        destination = FolderPicker::pick(this, FolderPicker::Purpose::destination);
        if (!destination)
            return;
    }
    // The card shows what ran: the tile's preset becomes the selected one, so
    // the selector and the badges describe this job, not the one before.
    m_presetStore.selectPreset(preset.id);
    m_sourcePath = source;
    m_destinationPath = destination;
    refreshPaths();
    offerJob({
        .source = *source,
        .destination = *destination,
        .duplicateAction = preset.duplicateAction,
        .sortMode = preset.sortMode,
        .startNow = preset.autoStart,
        .includeExtensions = preset.includeExtensions,
        .excludeFolders = preset.excludeFolders,
    });
}

QString TransferCard::destinationHint() const
{
    const std::optional<TransferPreset> selected = m_presetStore.selectedPreset();
    if (selected && !selected->baseDestinationPath.trimmed().isEmpty())
        return tr("Preset destination (auto-filled)");
    return tr("Choose destination folder");
}

void TransferCard::handJobToEngine(bool startNow)
{
    if (!m_sourcePath || !m_destinationPath)
        return;
    // Read at the press, not at the last redraw.
    const std::optional<TransferPreset> selected = m_presetStore.selectedPreset();
    offerJob({
        .source = *m_sourcePath,
        .destination = *m_destinationPath,
        .duplicateAction = selected ? selected->duplicateAction : m_defaultDuplicateAction,
        .sortMode = selected ? selected->sortMode : m_defaultSortMode,
        .startNow = startNow,
        .includeExtensions = selected ? selected->includeExtensions : QStringList(),
        .excludeFolders = selected ? selected->excludeFolders : QStringList(),
    });
}

bool TransferCard::offerJob(const AddJobRequest &request)
{
    const QString same = m_engine.sameActiveJob(request);
    if (same.isEmpty()) {
        m_engine.addJob(request);
        m_refusal->hide();
        return true;
    }
    bool running = false;
    for (const TransferJob &job : m_engine.jobs())
        running = running || (job.id == same && job.status == TransferStatus::running);
    showRefusal(running ? tr("Already copying: this source goes to this destination with these rules right now.")
                        : tr("Already in the queue: the same source, destination and rules are waiting there."));
    return false;
}

void TransferCard::showRefusal(const QString &text)
{
    m_refusal->setText(text);
    m_refusal->setToolTip(text);
    m_refusal->show();
}
