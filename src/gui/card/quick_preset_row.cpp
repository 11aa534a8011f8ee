#include "gui/card/quick_preset_row.h"

#include "gui/card/quick_preset_button.h"
#include "gui/style/theme.h"
#include "gui/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QuickPresetRow::QuickPresetRow(QWidget *parent)
    : QWidget(parent)
    , m_heading(makeStyledLabel(tr("Quick presets"), Theme::fontSecondary, QFont::DemiBold, Theme::secondaryText, this))
    , m_row(new QWidget(this))
    , m_tiles(new QHBoxLayout(m_row))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::spaceM);
    m_heading->setObjectName(QStringLiteral("quickPresetsHeading"));
    column->addWidget(m_heading);
    m_row->setObjectName(QStringLiteral("quickPresetsRow"));
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(Theme::spaceS);
    column->addWidget(m_row);
}

void QuickPresetRow::setPresets(const QList<TransferPreset> &presets, QWidget *before, QWidget *after)
{
    // Old tiles may be in the middle of delivering their click: detach them
    // now and delete them once control is back in the event loop.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        if (QWidget *tile = item->widget()) {
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        delete item;
    }
    // New tiles would join the end of the tab chain.
    QWidget *previous = before;
    for (const TransferPreset &preset : presets.mid(0, tileCount)) {
        auto *tile = new QuickPresetButton(preset, m_row);
        connect(tile, &QAbstractButton::clicked, this, [this, preset] { emit presetRun(preset); });
        m_tiles->addWidget(tile, 1);
        QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    QWidget::setTabOrder(previous, after);
    // Fewer than three tiles still take a third of the row each.
    for (qsizetype i = presets.size(); i < tileCount && !presets.isEmpty(); ++i)
        m_tiles->addStretch(1);
    setVisible(!presets.isEmpty());
}
