#pragma once

#include "cli_arguments.h"

#include "core/presets/transfer_preset.h"
#include "core/transfer/transfer_engine.h"

#include <optional>

// Exit codes of tovanel-cli.
namespace ExitCode {
constexpr int completed = 0;
constexpr int failed = 1;
constexpr int usage = 2;
// Completed, but something on the source is not on the destinations (files
// kept aside, entries that are no files): named under the summary.
constexpr int leftSomethingOut = 3;
constexpr int interrupted = 130;
}

// The job "copy" hands to the engine: the command line's choices, then the
// preset's, then the app's defaults. Empty destination with `error` set when
// neither the command line nor the preset gives one.
AddJobRequest copyJobRequest(const CopyArguments &arguments, const std::optional<TransferPreset> &preset,
                             QString *error);

// Runs one job through a TransferEngine that keeps no state file, reporting
// on standard error (or as JSON lines on standard output), until the job
// ends. Returns the exit code. Needs a running QCoreApplication.
int runCopy(const AddJobRequest &request, const CopyArguments &arguments);
