#include "gui/card/transfer_card.h"

#include "core/presets/destination_template.h"
#include "core/presets/preset_store.h"
#include "core/transfer/transfer_engine.h"
#include "gui/style/theme.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/folder_picker.h"
#include "gui/widgets/icon_button.h"
#include "gui/presets/manage_presets_dialog.h"
#include "gui/card/path_tile.h"
#include "gui/widgets/pill_label.h"
#include "gui/card/preset_dropdown.h"
#include "gui/card/preset_summary.h"
#include "gui/card/quick_preset_button.h"
#include "gui/widgets/small_chip_button.h"
#include "gui/widgets/styled_label.h"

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
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildContent());
    layout->addWidget(scroll);

    connect(&m_presetStore, &PresetStore::changed, this, &TransferCard::refreshFromStore);
    refreshFromStore();
    refreshPaths();
}

QWidget *TransferCard::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("transferCardContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(Theme::spaceXl, Theme::spaceXl, Theme::spaceXl, Theme::spaceXl);
    column->setSpacing(Theme::spaceM);

    column->addWidget(buildHeader(content));
    column->addWidget(buildStatusLine(content));
    column->addSpacing(2);
    column->addWidget(buildPresetRow(content));

    m_quickHeading = makeStyledLabel(QStringLiteral("Quick presets"), Theme::fontSecondary, QFont::DemiBold,
                               Theme::secondaryText, content);
    m_quickHeading->setObjectName(QStringLiteral("quickPresetsHeading"));
    column->addWidget(m_quickHeading);
    m_quickRow = new QWidget(content);
    m_quickRow->setObjectName(QStringLiteral("quickPresetsRow"));
    m_quickLayout = new QHBoxLayout(m_quickRow);
    m_quickLayout->setContentsMargins(0, 0, 0, 0);
    m_quickLayout->setSpacing(Theme::spaceS);
    column->addWidget(m_quickRow);

    m_sourceTile = new PathTile(Icons::Shape::sdCard, QStringLiteral("Source"), content);
    m_sourceTile->setObjectName(QStringLiteral("sourceTile"));
    connect(m_sourceTile, &QAbstractButton::clicked, this, &TransferCard::pickSource);
    column->addWidget(m_sourceTile);
    m_destinationTile = new PathTile(Icons::Shape::folder, QStringLiteral("Destination"), content);
    m_destinationTile->setObjectName(QStringLiteral("destinationTile"));
    connect(m_destinationTile, &QAbstractButton::clicked, this, &TransferCard::pickDestination);
    column->addWidget(m_destinationTile);

    auto *badges = new QWidget(content);
    badges->setObjectName(QStringLiteral("summaryBadges"));
    m_badgeLayout = new FlowLayout(badges, 6, 6);
    column->addWidget(badges);

    column->addSpacing(4);
    m_startButton = actionButton(QStringLiteral("Start Transfer"), QStringLiteral("startTransferButton"), QFont::Black,
                                 content);
    connect(m_startButton, &QPushButton::clicked, this, [this] { handJobToEngine(true); });
    column->addWidget(m_startButton);
    m_queueButton = actionButton(QStringLiteral("Add to Queue"), QStringLiteral("addToQueueButton"), QFont::DemiBold,
                                 content);
    m_queueButton->setProperty("kind", QStringLiteral("outlined"));
    connect(m_queueButton, &QPushButton::clicked, this, [this] { handJobToEngine(false); });
    column->addWidget(m_queueButton);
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
    auto *advanced = new IconButton(Icons::Shape::sliders, Theme::text, QStringLiteral("Advanced"), header);
    advanced->setObjectName(QStringLiteral("advancedButton"));
    advanced->setDiameter(38);
    connect(advanced, &QAbstractButton::clicked, this, &TransferCard::openAdvancedRequested);
    layout->addWidget(advanced, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    auto *subtitle = makeStyledLabel(QStringLiteral("Choose a source and destination to start transferring."),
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
    m_manageButton = new SmallChipButton(Icons::Shape::gear, QStringLiteral("Manage"), row);
    m_manageButton->setObjectName(QStringLiteral("manageButton"));
    connect(m_manageButton, &QAbstractButton::clicked, this, &TransferCard::openManagePresets);
    layout->addWidget(m_manageButton);
    return row;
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
        m_badgeLayout->addWidget(badge);
    }
}

void TransferCard::refreshPaths()
{
    m_sourceTile->setValue(m_sourcePath.value_or(QString()), QStringLiteral("Choose source folder"));
    m_destinationTile->setValue(m_destinationPath.value_or(QString()), destinationHint());
    const bool ready = m_sourcePath.has_value() && m_destinationPath.has_value();
    m_startButton->setEnabled(ready);
    m_queueButton->setEnabled(ready);
}

void TransferCard::pickSource()
{
    const std::optional<QString> folder = FolderPicker::pick(this);
    if (!folder)
        return;
    m_sourcePath = *folder;
    refreshPaths();
    applyPresetDestinationIfPossible();
}

void TransferCard::pickDestination()
{
    const std::optional<QString> folder = FolderPicker::pick(this);
    if (!folder)
        return;
    m_destinationPath = *folder;
    refreshPaths();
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
    const std::optional<QString> source = FolderPicker::pick(this);
    if (!source)
        return;
    std::optional<QString> destination = DestinationTemplate::presetDestination(preset, *source);
    if (!destination) {
        destination = FolderPicker::pick(this);
        if (!destination)
            return;
    }
    m_sourcePath = source;
    m_destinationPath = destination;
    refreshPaths();
    m_engine.addJob({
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
        return QStringLiteral("Preset destination (auto-filled)");
    return QStringLiteral("Choose destination folder");
}

void TransferCard::handJobToEngine(bool startNow)
{
    if (!m_sourcePath || !m_destinationPath)
        return;
    // Read at the press, not at the last redraw.
    const std::optional<TransferPreset> selected = m_presetStore.selectedPreset();
    m_engine.addJob({
        .source = *m_sourcePath,
        .destination = *m_destinationPath,
        .duplicateAction = selected ? selected->duplicateAction : m_defaultDuplicateAction,
        .sortMode = selected ? selected->sortMode : m_defaultSortMode,
        .startNow = startNow,
        .includeExtensions = selected ? selected->includeExtensions : QStringList(),
        .excludeFolders = selected ? selected->excludeFolders : QStringList(),
    });
}
