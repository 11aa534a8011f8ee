// TransferRun's last step: the clips' picture check and the card's own index
// (JobClipCheck), once every copy is verified.

#include "core/transfer/transfer_run.h"

#include "core/clips/job_clip_check.h"
#include "core/transfer/job_records_file.h"
#include "core/transfer/transfer_log.h"

#include <QHash>

void TransferRun::checkClips()
{
    TransferJob job;
    {
        Lock lock(m_mutex);
        job = TransferJob(m_definition, snapshot());
    }
    // Every frame is a check point: a cancel ends the check, a pause holds it.
    const auto keepGoing = [this] {
        checkPoint();
        return true;
    };
    const auto onClip = [this](const QByteArray &path) {
        Lock lock(m_mutex);
        m_state.phase = JobPhase::checkingPictures;
        m_state.currentFile = QString::fromUtf8(path);
        publishLocked(SaveRequest::throttled, false);
    };
    std::optional<JobClipCheck::Findings> findings = JobClipCheck::run(job, m_records, keepGoing, onClip);
    if (!findings)
        m_context.stopNow();
    // The checked clips' records once more, now with what the check found:
    // a report reads each file's latest record.
    QHash<QPair<int, QByteArray>, qsizetype> position;
    for (qsizetype i = 0; i < m_records.size(); ++i)
        position.insert({m_records[i].destinationIndex, m_records[i].relativePath}, i);
    for (const FileRecord &checked : std::as_const(findings->checked)) {
        if (const auto it = position.constFind({checked.destinationIndex, checked.relativePath}); it != position.cend())
            m_records[it.value()].pictureCheck = checked.pictureCheck;
    }
    QString recordsProblem;
    if (m_keepRecordsFiles && !findings->checked.isEmpty()
        && !JobRecordsFile::append(m_definition.id, findings->checked, &recordsProblem))
        qCWarning(lcTransfer).noquote() << "the picture check's records of job" << m_definition.id
                                        << "could not be saved:" << recordsProblem;
    Lock lock(m_mutex);
    m_state.flaggedClips = std::move(findings->flagged);
    m_state.indexMismatches = std::move(findings->mismatches);
    m_state.currentFile.clear();
    publishLocked(SaveRequest::ordinary, false);
}
