#pragma once

#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

// What "tovanel-cli copy" was asked to do. Unset optionals mean "not given on
// the command line": the preset's value or the app's default applies then.
struct CopyArguments
{
    QString source;
    std::optional<QString> destination;
    std::optional<SortMode> sortMode;
    std::optional<DuplicateAction> duplicateAction;
    std::optional<QStringList> includeExtensions;
    std::optional<QStringList> excludeFolders;
    bool verify = false;
    std::optional<QString> preset;
    bool json = false;
    bool records = false; // with json: a line for every file finished
};

struct ParsedCommandLine
{
    enum class Command { copy, presets, help, version, usageError };

    Command command = Command::usageError;
    CopyArguments copy;       // for Command::copy
    bool json = false;        // for Command::presets
    QString usageError;       // for Command::usageError: names the bad argument
    QString helpText;
    QString versionText;
};

// Parses the arguments (argv, program name first) with QCommandLineParser.
ParsedCommandLine parseCommandLine(const QStringList &arguments);
