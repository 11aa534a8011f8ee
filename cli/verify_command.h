#pragma once

#include "cli_arguments.h"

// "tovanel-cli verify FOLDER": checks FOLDER against its manifests and prints
// every file missing, changed or new; with --seal, records a check that found
// nothing missing or changed as a new ASC MHL generation. Returns the exit code.
int runVerify(const VerifyArguments &arguments);
