#pragma once

#include "core/transfer/transfer_job.h"

#include <QList>
#include <QString>

#include <functional>

class TransferEngine;

// What the queue panel reads and calls. In the application it is the engine;
// tests hand in their own job lists and record the calls.
struct TransferQueueBackend
{
    std::function<QList<TransferJob>()> jobs;
    std::function<void(const QString &)> startJob;
    std::function<void(const QString &)> pauseJob;
    std::function<void(const QString &)> resumeJob;
    std::function<void(const QString &)> cancelJob;
    std::function<void()> clearHistory;

    static TransferQueueBackend of(TransferEngine &engine);
};
