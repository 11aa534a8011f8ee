#include "verify_command.h"

#include "console.h"
#include "copy_command.h"

#include "core/catalog/catalog_writer.h"
#include "core/io/file_ops.h"
#include "core/io/json_values.h"
#include "core/manifest/manifest_check.h"
#include "core/manifest/path_escape.h"

#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QUtf8StringView>

#include <cstdio>
#include <unistd.h>

namespace {

// The catalog's check of the copy at each path the check looked at.
QList<CatalogEntry> catalogChecks(const FsPath &folder, const ManifestCheck::Result &result)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const QString host = QSysInfo::machineHostName();
    QList<CatalogEntry> checks;
    for (const ManifestCheck::FileResult &file : result.files) {
        std::optional<CopyState> state;
        if (file.status == ManifestCheck::Status::matches)
            state = CopyState::verified;
        else if (file.status == ManifestCheck::Status::changed)
            state = CopyState::changed;
        else if (file.status == ManifestCheck::Status::missing)
            state = CopyState::missing;
        if (state)
            checks.append({std::nullopt, CatalogCheck{(folder / file.relativePath).toDisplay(), *state, now, host}});
    }
    return checks;
}

using Console::print;

QByteArray jsonLine(const nlohmann::ordered_json &object)
{
    return JsonValues::compact(object) + '\n';
}

} // namespace

int runVerify(const VerifyArguments &arguments)
{
    const QString folderText = QDir::cleanPath(QDir::current().absoluteFilePath(arguments.folder));
    const FsPath folder = FsPath::fromText(folderText);
    const auto stat = FileOps::statPath(folder);
    if (!stat || !stat->isDirectory()) {
        print(stderr, QStringLiteral("tovanel-cli: no folder %1\n").arg(folderText).toLocal8Bit());
        return ExitCode::usage;
    }
    const bool liveLine = !arguments.json && isatty(STDERR_FILENO);
    const ManifestCheck::Result result = ManifestCheck::check(folder, [&](const QByteArray &relative) {
        if (liveLine)
            print(stderr, "\rchecking " + PathEscape::shown(relative).toUtf8() + "\x1b[K");
    });
    if (liveLine)
        print(stderr, "\r\x1b[K");
    if (!result.error.isEmpty()) {
        print(stderr, QStringLiteral("tovanel-cli: %1\n").arg(result.error).toLocal8Bit());
        return ExitCode::failed;
    }
    // Catalogued copies among the files take the check's result (written, or
    // queued, when the writer goes at the end of this function).
    CatalogWriter catalog;
    catalog.add(catalogChecks(folder, result));

    for (const ManifestCheck::FileResult &file : result.files) {
        if (file.status == ManifestCheck::Status::matches && !arguments.json)
            continue;
        if (arguments.json) {
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            line["path"] = QString::fromUtf8(file.relativePath).toStdString();
            line["status"] = ManifestCheck::statusName(file.status).toStdString();
            if (!file.reason.isEmpty())
                line["reason"] = file.reason.toStdString();
            if (!QUtf8StringView(file.relativePath).isValidUtf8())
                line["pathBytes"] = file.relativePath.toBase64().toStdString();
            print(stdout, jsonLine(line));
        } else {
            // Names as the manifest writes them: a control character in a
            // name would act on the terminal, a newline would break the line.
            QString text = ManifestCheck::statusName(file.status) + QStringLiteral(": ") + PathEscape::shown(file.relativePath);
            if (!file.reason.isEmpty())
                text += QStringLiteral(" (%1)").arg(file.reason);
            print(stdout, text.toUtf8() + '\n');
        }
    }
    const int missing = result.count(ManifestCheck::Status::missing);
    const int changed = result.count(ManifestCheck::Status::changed);
    const int added = result.count(ManifestCheck::Status::added);
    const int matching = result.count(ManifestCheck::Status::matches);
    const int refused = result.count(ManifestCheck::Status::refused);
    const int damaged = result.count(ManifestCheck::Status::damaged);

    QString sealed;
    if (arguments.seal && result.sealable()) {
        try {
            sealed = QString::fromUtf8(ManifestCheck::seal(folder, result).fileName);
        } catch (const FileOps::FileError &error) {
            print(stderr, QStringLiteral("tovanel-cli: the check could not be recorded: %1\n").arg(error.text()).toLocal8Bit());
            return ExitCode::failed;
        }
    }
    if (arguments.json) {
        nlohmann::ordered_json summary = nlohmann::ordered_json::object();
        summary["folder"] = folderText.toStdString();
        summary["basis"] = result.basis.toStdString();
        summary["matching"] = matching;
        summary["missing"] = missing;
        summary["changed"] = changed;
        summary["new"] = added;
        summary["sealed"] = sealed.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(sealed.toStdString());
        summary["refused"] = refused;
        summary["damaged"] = damaged;
        print(stdout, jsonLine(summary));
    } else {
        QString summary = result.allMatch()
            ? QStringLiteral("%1 files match %2").arg(matching).arg(result.basis)
            : QStringLiteral("%1 files match %2; %3 missing, %4 changed, %5 new")
                  .arg(matching).arg(result.basis).arg(missing).arg(changed).arg(added);
        if (refused > 0)
            summary += QStringLiteral(", %1 refused").arg(refused);
        if (damaged > 0)
            summary += QStringLiteral(", %1 damaged").arg(damaged);
        if (!sealed.isEmpty())
            summary += QStringLiteral("; recorded as %1").arg(sealed);
        print(stdout, summary.toUtf8() + '\n');
    }
    if (arguments.seal && !sealed.isEmpty())
        return ExitCode::completed;
    return result.allMatch() ? ExitCode::completed : ExitCode::failed;
}
