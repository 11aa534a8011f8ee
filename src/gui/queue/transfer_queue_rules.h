#pragma once

#include "core/transfer/transfer_job.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// Pure rules of the transfer queue panel: what each status looks like, how
// figures are written, and how the job list splits into the two sections.
namespace TransferQueueRules {

struct Look
{
    QString text;
    QColor color;
};

enum class HistoryIcon { check, exclamation, cross, question };

Look activeChip(TransferStatus status);
Look historyLook(TransferStatus status);
HistoryIcon historyIcon(TransferStatus status);

// progress x 100, held to 0..100, rounded half up, with "%".
QString percentText(double progress);
QString filesText(const TransferJob &job);          // "12/340 files"
QString processedText(const TransferJob &job);      // "340/340 files processed"
bool showsErrorRow(const TransferJob &job);

// Active jobs in list order; history jobs newest first (ids compared as text).
QList<TransferJob> activeJobs(const QList<TransferJob> &jobs);
QList<TransferJob> historyJobs(const QList<TransferJob> &jobs);

// The line under the collapsed history header.
QString collapsedHistoryLine(qsizetype historyCount);

// Whether the list scrolls by itself. A host that bounds the panel's height
// gets a list that scrolls when its content is taller, whatever the bound (a
// short bounded list that took its content's height would cut rows off out of
// reach); an unbounded host, a scrolling page, gets the content's full height.
bool listScrolls(std::optional<int> boundedHeight);

} // namespace TransferQueueRules
