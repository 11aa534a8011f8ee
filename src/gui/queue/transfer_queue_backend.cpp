#include "gui/queue/transfer_queue_backend.h"

#include "core/transfer/transfer_engine.h"

TransferQueueBackend TransferQueueBackend::of(TransferEngine &engine)
{
    TransferEngine *e = &engine;
    return {
        .jobs = [e] { return e->jobs(); },
        .startJob = [e](const QString &id) { e->startJob(id); },
        .pauseJob = [e](const QString &id) { e->pauseJob(id); },
        .resumeJob = [e](const QString &id) { e->resumeJob(id); },
        .cancelJob = [e](const QString &id) { e->cancelJob(id); },
        .clearHistory = [e] { e->clearHistory(); },
    };
}
