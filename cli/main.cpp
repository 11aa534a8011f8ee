// tovanel-cli: runs one transfer through the app's engine from a terminal, a
// script or a mount rule, and lists the presets of the data folder.

#include "catalog_commands.h"
#include "cli_arguments.h"
#include "console.h"
#include "copy_command.h"
#include "verify_command.h"
#include "preset_lookup.h"

#include "core/io/app_paths.h"
#include "core/io/data_folder_migration.h"
#include "core/presets/preset_store.h"
#include "core/transfer/destination_checks.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using Console::print;

int usageError(const QString &message)
{
    print(stderr, QStringLiteral("tovanel-cli: %1\nTry 'tovanel-cli --help'.\n").arg(message).toLocal8Bit());
    return ExitCode::usage;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovanel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVANEL_VERSION));

    // The presets of an installation that kept its files in the old folder:
    // moved unless the app owns the data folder (it moved them at its start);
    // while they cannot be moved they are used where they are.
    const QString dataFolder = AppPaths::appDataDir();
    const DataFolderMigration::Result moved = DataFolderMigration::moveLegacyFilesUnlessLocked();
    if (moved.dataFolder != dataFolder)
        AppPaths::useDataFolder(moved.dataFolder);
    if (!moved.error.isEmpty())
        print(stderr, QStringLiteral("tovanel-cli: the files in %1 could not be moved to %2 (%3); they are used where "
                                     "they are\n").arg(moved.dataFolder, dataFolder, moved.error).toLocal8Bit());
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    switch (parsed.command) {
    case ParsedCommandLine::Command::usageError:
        return usageError(parsed.usageError);
    case ParsedCommandLine::Command::help:
        print(stdout, parsed.helpText.toLocal8Bit());
        return 0;
    case ParsedCommandLine::Command::version:
        print(stdout, parsed.versionText.toLocal8Bit() + '\n');
        return 0;
    case ParsedCommandLine::Command::presets: {
        const PresetStore::FileContent presets = PresetStore::readPresetsFile();
        print(stdout, parsed.json ? PresetLookup::listJson(presets.presets, presets.selectedPresetId) + '\n'
                                  : PresetLookup::listText(presets.presets, presets.selectedPresetId).toLocal8Bit());
        return 0;
    }
    case ParsedCommandLine::Command::verify:
        return runVerify(parsed.verify);
    case ParsedCommandLine::Command::where:
        return runWhere(parsed.catalog);
    case ParsedCommandLine::Command::rolls:
        return runRolls(parsed.catalog);
    case ParsedCommandLine::Command::catalogAdd:
        return runCatalogAdd(parsed.catalog);
    case ParsedCommandLine::Command::catalogVerify:
        return runCatalogVerify(parsed.catalog);
    case ParsedCommandLine::Command::copy:
        break;
    }

    std::optional<TransferPreset> preset;
    if (parsed.copy.preset) {
        preset = PresetLookup::find(PresetStore::readPresetsFile().presets, *parsed.copy.preset);
        if (!preset)
            return usageError(QStringLiteral("no preset named '%1' ('tovanel-cli presets' lists them)")
                                  .arg(*parsed.copy.preset));
    }
    QString error;
    const AddJobRequest request = copyJobRequest(parsed.copy, preset, &error);
    if (!error.isEmpty())
        return usageError(error);
    // Refused before anything is written, as the app refuses it.
    const QStringList destinations = QStringList{request.destination} + request.backupDestinations;
    TransferError problem = DestinationChecks::destinationsProblem(destinations);
    for (const QString &destination : destinations) {
        if (problem.isEmpty())
            problem = DestinationChecks::overlapProblem(request.source, destination);
    }
    if (!problem.isEmpty()) {
        print(stderr, QStringLiteral("tovanel-cli: %1\n").arg(problem.text()).toLocal8Bit());
        return ExitCode::usage;
    }
    return runCopy(request, parsed.copy);
}
