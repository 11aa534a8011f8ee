#pragma once

#include "models/transfer_job.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// What addJob needs; written with designated initialisers at the call site:
//   engine.addJob({.source = src, .destination = dst, .startNow = true});
struct AddJobRequest
{
    QString source;
    QString destination;
    DuplicateAction duplicateAction = DuplicateAction::rename;
    SortMode sortMode = SortMode::none;
    bool startNow = false;
    QStringList includeExtensions;
    QStringList excludeFolders;
};

// Holds the application's transfer jobs, runs them one at a time on a worker
// thread and keeps the list in "transfer_state.json". Lives on the GUI thread;
// observers connect to changed() and read jobs() afresh.
class TransferEngine : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Off: the state file is neither read nor written (the engine starts
        // loaded with an empty list).
        bool persistState = true;
    };

    explicit TransferEngine(QObject *parent = nullptr);
    explicit TransferEngine(Options options, QObject *parent = nullptr);
    ~TransferEngine() override;

    // A snapshot of the job list in queue order.
    QList<TransferJob> jobs() const;

    bool defaultVerifyCopies() const;
    void setDefaultVerifyCopies(bool verify);

    // Creates and queues a job; returns its id.
    QString addJob(const AddJobRequest &request);
    void startJob(const QString &id);
    void pauseJob(const QString &id);
    void resumeJob(const QString &id);
    void cancelJob(const QString &id);
    void clearHistory();

    // Stops a run at its next check point without changing its job's status,
    // joins the worker and writes a pending save. Called by the destructor.
    void shutdown();

signals:
    void changed();

private:
    int nextInLinePosition() const;
    int indexOf(const QString &id) const;
    void notifyAndSave(bool throttleSave = false);
    void ensureRunner();

    Options m_options;
    QList<TransferJob> m_jobs;
    QSet<QString> m_pausedIds;
    QSet<QString> m_cancelledIds;
    bool m_runnerActive = false;
    bool m_defaultVerifyCopies = false;
};
