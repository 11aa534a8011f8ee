#include "core/cards/card_import_recorder.h"

#include "core/transfer/transfer_engine.h"

#include <utility>

CardImportRecorder::CardImportRecorder(TransferEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(&engine, &TransferEngine::changed, this, &CardImportRecorder::takeJobs);
    CardLedger::loadLater(this, [this](const CardLedger::Loaded &loaded) { takeLoaded(loaded); });
    takeJobs();
}

CardImportRecorder::~CardImportRecorder() = default;

void CardImportRecorder::waitForPendingWrites()
{
    if (m_ledger)
        m_ledger->waitForPendingWrites();
}

void CardImportRecorder::takeJobs()
{
    const QList<TransferJob> jobs = m_engine.jobs();
    const QStringList active = CardImport::activeImports(jobs);
    for (const QString &id : active)
        m_running.insert(id);
    const QSet<QString> running = m_running;
    for (const QString &id : running) {
        if (active.contains(id))
            continue;
        m_running.remove(id);
        const QList<TransferJob> importJobs = CardImport::jobsOf(jobs, id);
        // Removed from the list while it ran: nothing ended.
        if (importJobs.isEmpty())
            continue;
        if (CardImport::summarize(importJobs).completed)
            record(CardImport::recordOf(importJobs, QDateTime::currentDateTime()));
        emit importEnded(id, importJobs);
    }
}

std::optional<DamagedFile::KeptAside> CardImportRecorder::damagedFile() const
{
    return m_ledger ? m_ledger->damagedFile() : std::nullopt;
}

QString CardImportRecorder::saveProblem() const
{
    return m_ledger ? m_ledger->saveProblem() : QString();
}

void CardImportRecorder::takeLoaded(const CardLedger::Loaded &loaded)
{
    m_ledger = std::make_unique<CardLedger>(loaded);
    connect(&m_ledger->writer(), &FileWriter::problemChanged, this, &CardImportRecorder::ledgerChanged);
    for (const CardImportRecord &pending : std::exchange(m_pending, {}))
        m_ledger->record(pending);
    emit ledgerChanged();
}

void CardImportRecorder::record(const CardImportRecord &record)
{
    if (!m_ledger) {
        m_pending.append(record);
        return;
    }
    m_ledger->record(record);
    emit ledgerChanged();
}
