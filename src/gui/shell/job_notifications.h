#pragma once

#include "core/transfer/transfer_job.h"
#include "gui/shell/notifier.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class TransferEngine;

// Tells the user when a job ends — completed, completed and verified, or
// failed — with its source, its destination and, for a failure, the error.
// Only jobs seen waiting or running in this run: a restart does not repeat
// old news. The job that ends a card's verified import says the card is safe
// to format and offers "Eject card" while the card can be ejected.
class JobNotifications : public QObject
{
    Q_OBJECT

public:
    JobNotifications(TransferEngine &engine, Notifier &notifier, QObject *parent = nullptr);

    // How the "Eject card" button is offered and pressed; none while unset.
    struct CardEject
    {
        std::function<bool(const TransferJob &)> isOffered;
        std::function<void(const TransferJob &)> eject;
    };
    void setCardEject(CardEject cardEject) { m_cardEject = std::move(cardEject); }

    // The message for an ended job; `jobs` is the whole list, for the job's
    // card import. Nothing for a cancelled job: the user did it.
    static std::optional<Notifier::Message> messageFor(const TransferJob &job, const QList<TransferJob> &jobs);

private:
    void takeJobs();

    TransferEngine &m_engine;
    Notifier &m_notifier;
    CardEject m_cardEject;
    QSet<QString> m_active; // ids of the jobs seen waiting or running
};
