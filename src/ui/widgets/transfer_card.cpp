#include "ui/widgets/transfer_card.h"

#include "services/preset_store.h"
#include "services/transfer_engine.h"

// Placeholder body until the card's controls are built.

TransferCard::TransferCard(PresetStore &presetStore, TransferEngine &engine, QWidget *parent)
    : QWidget(parent)
    , m_presetStore(presetStore)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("transferCard"));
}

void TransferCard::setDefaults(DuplicateAction duplicateAction, SortMode sortMode)
{
    m_defaultDuplicateAction = duplicateAction;
    m_defaultSortMode = sortMode;
}

void TransferCard::setSdStatusLine(const QString &line)
{
    m_sdStatusLine = line;
}
