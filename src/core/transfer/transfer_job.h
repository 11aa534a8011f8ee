#pragma once

#include "core/transfer/job_definition.h"
#include "core/transfer/job_state.h"

// A job as observers see it at one moment: what it copies (never changes)
// and what it has done so far.
struct TransferJob : JobDefinition, JobState
{
    TransferJob() = default;
    TransferJob(JobDefinition definition, JobState state)
        : JobDefinition(std::move(definition))
        , JobState(std::move(state))
    {
    }

    const JobDefinition &definition() const { return *this; }
    const JobState &state() const { return *this; }
    JobState &state() { return *this; }

    // Views compare snapshots to redraw only the jobs that changed.
    bool operator==(const TransferJob &) const = default;
};
