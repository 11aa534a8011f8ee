#include "core/transfer/transfer_state_file.h"

#include "core/clips/clip_findings_json.h"

#include "core/io/json_values.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace TransferStateFile {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::int64_t integerOr(const Json &object, const char *key, std::int64_t fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return fallback;
    return it->is_number_unsigned() ? static_cast<std::int64_t>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
}

double numberOr(const Json &object, const char *key, double fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

std::optional<CardOrigin> cardFromJson(const Json &entry)
{
    const auto it = entry.find("card");
    if (it == entry.end() || !it->is_object())
        return std::nullopt;
    CardOrigin card;
    card.importId = JsonValues::optionalText(*it, "importId").value_or(QString());
    // Without it the job cannot be told apart from another import's.
    if (card.importId.isEmpty())
        return std::nullopt;
    card.volumeUuid = JsonValues::optionalText(*it, "volumeUuid").value_or(QString());
    card.volumeLabel = JsonValues::optionalText(*it, "volumeLabel").value_or(QString());
    card.mountPoint = JsonValues::optionalText(*it, "mountPoint").value_or(QString());
    card.fingerprint = JsonValues::optionalText(*it, "fingerprint").value_or(QString());
    card.fileCount = std::max<std::int64_t>(0, integerOr(*it, "fileCount", 0));
    card.totalBytes = std::max<std::int64_t>(0, integerOr(*it, "totalBytes", 0));
    if (it->contains("sources"))
        card.sources = JsonValues::stringList((*it)["sources"]);
    card.leftBehindFiles = std::max<std::int64_t>(0, integerOr(*it, "leftBehindFiles", 0));
    if (it->contains("leftBehind"))
        card.leftBehind = JsonValues::stringList((*it)["leftBehind"]);
    return card;
}

Json cardToJson(const CardOrigin &card)
{
    Json object = Json::object();
    object["importId"] = utf8(card.importId);
    object["volumeUuid"] = utf8(card.volumeUuid);
    object["volumeLabel"] = utf8(card.volumeLabel);
    object["mountPoint"] = utf8(card.mountPoint);
    object["fingerprint"] = utf8(card.fingerprint);
    object["fileCount"] = card.fileCount;
    object["totalBytes"] = card.totalBytes;
    object["sources"] = JsonValues::fromStringList(card.sources);
    object["leftBehindFiles"] = card.leftBehindFiles;
    object["leftBehind"] = JsonValues::fromStringList(card.leftBehind);
    return object;
}

// Lists of small objects that name a file of the source ("path") and say one
// more thing about it ("reason", "as"): items without a path are dropped, and
// so are those without the second text where it is required.
template <typename Item>
QList<Item> pathItemsFromJson(const Json &entry, const char *key, const char *secondKey, QString Item::*second,
                              bool secondRequired)
{
    QList<Item> items;
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_array())
        return items;
    for (const Json &object : *it) {
        if (!object.is_object())
            continue;
        Item item{};
        item.path = JsonValues::optionalText(object, "path").value_or(QString());
        item.*second = JsonValues::optionalText(object, secondKey).value_or(QString());
        if (!item.path.isEmpty() && (!secondRequired || !(item.*second).isEmpty()))
            items.append(item);
    }
    return items;
}

template <typename Item>
Json pathItemsToJson(const QList<Item> &items, const char *secondKey, QString Item::*second)
{
    Json list = Json::array();
    for (const Item &item : items) {
        Json object = Json::object();
        object["path"] = utf8(item.path);
        object[secondKey] = utf8(item.*second);
        list.push_back(std::move(object));
    }
    return list;
}

ErrorPlace errorPlaceFromJson(const Json &entry, const TransferJob &job)
{
    ErrorPlace place{.file = JsonValues::optionalText(entry, "errorFile").value_or(QString()),
                     .destination = JsonValues::optionalText(entry, "errorDestination").value_or(QString())};
    if (entry.contains("errorDestination") || job.backupDestinations.isEmpty())
        return place;
    // Written before the destination was kept apart: a job of several named
    // it at the end of the message.
    for (const QString &destination : job.destinations()) {
        const ErrorPlace named{.file = {}, .destination = destination};
        if (ErrorPlaces::wordingOf(job.errorMessage, named) != job.errorMessage)
            return named;
    }
    return place;
}

// The failure as a value. Files of earlier versions kept only its message:
// the wording is then the message without the destination it names.
TransferError errorFromJson(const Json &entry, const TransferJob &job)
{
    TransferError error;
    error.place = errorPlaceFromJson(entry, job);
    const auto it = entry.find("error");
    if (it == entry.end() || !it->is_object()) {
        error.wording = ErrorPlaces::wordingOf(job.errorMessage, error.place);
        return error;
    }
    error.wording = JsonValues::optionalText(*it, "wording").value_or(QString());
    if (it->contains("arguments"))
        error.arguments = JsonValues::stringList((*it)["arguments"]);
    error.operation = JsonValues::optionalText(*it, "operation").value_or(QString());
    error.code = static_cast<int>(integerOr(*it, "code", 0));
    if (error.wording.isEmpty())
        error.wording = ErrorPlaces::wordingOf(job.errorMessage, error.place);
    return error;
}

Json errorToJson(const TransferError &error)
{
    if (error.isEmpty())
        return Json(nullptr);
    Json object = Json::object();
    object["wording"] = utf8(error.wording);
    object["arguments"] = JsonValues::fromStringList(error.arguments);
    object["operation"] = utf8(error.operation);
    object["code"] = error.code;
    return object;
}

std::optional<TransferJob> jobFromJson(const Json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    AddJobRequest request;
    request.source = JsonValues::optionalText(entry, "source").value_or(QString());
    request.destination = JsonValues::optionalText(entry, "destination").value_or(QString());
    request.duplicateAction =
        duplicateActionFromName(JsonValues::optionalText(entry, "duplicateAction").value_or(QString()));
    request.sortMode = sortModeFromName(JsonValues::optionalText(entry, "sortMode").value_or(QString()));
    if (entry.contains("includeExtensions"))
        request.includeExtensions = JsonValues::stringList(entry["includeExtensions"]);
    if (entry.contains("excludeFolders"))
        request.excludeFolders = JsonValues::stringList(entry["excludeFolders"]);
    request.verifyCopies = JsonValues::isTrue(entry, "verifyCopies");
    // Written by later versions; a file without them is a one-destination
    // job with SHA-256 and no manifest.
    if (entry.contains("backupDestinations"))
        request.backupDestinations = JsonValues::stringList(entry["backupDestinations"]);
    request.hashAlgorithm = hashAlgorithmFromName(JsonValues::optionalText(entry, "hashAlgorithm").value_or(QString()))
                                .value_or(HashAlgorithm::sha256);
    request.writeManifest = JsonValues::isTrue(entry, "writeManifest");
    request.card = cardFromJson(entry);
    request.secondRead = JsonValues::isTrue(entry, "secondRead");
    if (entry.contains("alreadySafe"))
        request.alreadySafe = JsonValues::stringList(entry["alreadySafe"]);
    request.pictureCheck = pictureCheckModeFromName(JsonValues::optionalText(entry, "pictureCheck").value_or(QString()));
    request.cascade = JsonValues::isTrue(entry, "cascade");

    TransferJob job(JobDefinition::fromRequest(request, false), JobState());
    job.id = JsonValues::optionalText(entry, "id").value_or(QString());
    if (const auto it = entry.find("errorMessage"); it != entry.end() && it->is_string())
        job.errorMessage = QString::fromStdString(it->get<std::string>());
    job.totalFiles = integerOr(entry, "totalFiles", 0);
    job.copiedFiles = integerOr(entry, "copiedFiles", 0);
    job.verifiedFiles = integerOr(entry, "verifiedFiles", 0);
    job.totalBytes = integerOr(entry, "totalBytes", 0);
    job.copiedBytes = integerOr(entry, "copiedBytes", 0);
    job.progress = numberOr(entry, "progress", 0.0);
    job.speedBytesPerSec = numberOr(entry, "speedBytesPerSec", 0.0);
    if (const auto it = entry.find("etaSeconds"); it != entry.end() && it->is_number_integer())
        job.etaSeconds = integerOr(entry, "etaSeconds", 0);
    job.startedAt = std::max<std::int64_t>(0, integerOr(entry, "startedAt", 0));
    job.finishedAt = std::max<std::int64_t>(0, integerOr(entry, "finishedAt", 0));
    if (entry.contains("keptAside"))
        job.keptAside = JsonValues::stringList(entry["keptAside"]);
    job.notCopied = pathItemsFromJson(entry, "notCopied", "reason", &NotCopiedEntry::reason, false);
    job.error = errorFromJson(entry, job);
    job.renamed = pathItemsFromJson(entry, "renamed", "as", &RenamedFile::as, true);
    job.failedFiles = pathItemsFromJson(entry, "failedFiles", "reason", &FailedFile::reason, false);
    if (const auto it = entry.find("flaggedClips"); it != entry.end())
        job.flaggedClips = ClipFindingsJson::flaggedFromJson(*it);
    if (const auto it = entry.find("indexMismatches"); it != entry.end())
        job.indexMismatches = ClipFindingsJson::mismatchesFromJson(*it);
    job.sourceReleasedAt = std::max<std::int64_t>(0, integerOr(entry, "sourceReleasedAt", 0));
    job.status = transferStatusFromName(JsonValues::optionalText(entry, "status").value_or(QStringLiteral("queued")));
    job.phase = jobPhaseFromName(JsonValues::optionalText(entry, "phase").value_or(QString()))
                    .value_or(phaseForStatus(job.status));
    if (job.status == TransferStatus::running || job.status == TransferStatus::paused) {
        job.status = TransferStatus::queued;
        job.phase = JobPhase::queued;
    }
    if (job.id.isEmpty() || job.source.isEmpty() || job.destination.isEmpty())
        return std::nullopt;
    return job;
}

} // namespace

Json jobToJson(const TransferJob &job)
{
    Json object = Json::object();
    object["id"] = utf8(job.id);
    object["source"] = utf8(job.source);
    object["destination"] = utf8(job.destination);
    object["duplicateAction"] = utf8(duplicateActionName(job.duplicateAction));
    object["sortMode"] = utf8(sortModeName(job.sortMode));
    object["includeExtensions"] = JsonValues::fromStringList(job.includeExtensions);
    object["excludeFolders"] = JsonValues::fromStringList(job.excludeFolders);
    object["verifyCopies"] = job.verifyCopies;
    object["status"] = utf8(transferStatusName(job.status));
    object["phase"] = utf8(jobPhaseName(job.phase));
    object["errorMessage"] = job.errorMessage.isEmpty() ? Json(nullptr) : Json(utf8(job.errorMessage));
    object["totalFiles"] = job.totalFiles;
    object["copiedFiles"] = job.copiedFiles;
    object["verifiedFiles"] = job.verifiedFiles;
    object["totalBytes"] = job.totalBytes;
    object["copiedBytes"] = job.copiedBytes;
    object["progress"] = job.progress;
    object["speedBytesPerSec"] = job.speedBytesPerSec;
    object["etaSeconds"] = job.etaSeconds ? Json(*job.etaSeconds) : Json(nullptr);
    object["startedAt"] = job.startedAt ? Json(job.startedAt) : Json(nullptr);
    object["finishedAt"] = job.finishedAt ? Json(job.finishedAt) : Json(nullptr);
    object["backupDestinations"] = JsonValues::fromStringList(job.backupDestinations);
    object["hashAlgorithm"] = utf8(hashAlgorithmName(job.hashAlgorithm));
    object["writeManifest"] = job.writeManifest;
    object["card"] = job.card ? cardToJson(*job.card) : Json(nullptr);
    object["keptAside"] = JsonValues::fromStringList(job.keptAside);
    object["notCopied"] = pathItemsToJson(job.notCopied, "reason", &NotCopiedEntry::reason);
    object["errorFile"] = job.error.place.file.isEmpty() ? Json(nullptr) : Json(utf8(job.error.place.file));
    object["errorDestination"] =
        job.error.place.destination.isEmpty() ? Json(nullptr) : Json(utf8(job.error.place.destination));
    object["renamed"] = pathItemsToJson(job.renamed, "as", &RenamedFile::as);
    object["failedFiles"] = pathItemsToJson(job.failedFiles, "reason", &FailedFile::reason);
    object["error"] = errorToJson(job.error);
    object["secondRead"] = job.secondRead;
    object["pictureCheck"] = utf8(pictureCheckModeName(job.pictureCheck));
    object["flaggedClips"] = ClipFindingsJson::flaggedToJson(job.flaggedClips);
    object["indexMismatches"] = ClipFindingsJson::mismatchesToJson(job.indexMismatches);
    object["alreadySafe"] = JsonValues::fromStringList(job.alreadySafe);
    object["cascade"] = job.cascade;
    object["sourceReleasedAt"] = job.sourceReleasedAt ? Json(job.sourceReleasedAt) : Json(nullptr);
    return object;
}

QByteArray serialize(const QList<TransferJob> &jobs, const QDateTime &savedAt)
{
    Json root = Json::object();
    root["version"] = formatVersion;
    root["savedAt"] = utf8(savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    Json list = Json::array();
    for (const TransferJob &job : jobs)
        list.push_back(jobToJson(job));
    root["jobs"] = std::move(list);
    return JsonValues::compact(root);
}

Loaded parse(const QByteArray &text)
{
    Loaded loaded;
    const auto root = JsonValues::parse(text);
    if (!root || !root->is_object())
        return loaded;
    const auto jobs = root->find("jobs");
    if (jobs == root->end() || !jobs->is_array())
        return loaded;
    loaded.usable = true;
    QSet<QString> ids;
    for (const Json &entry : *jobs) {
        auto job = jobFromJson(entry);
        if (!job || ids.contains(job->id))
            continue;
        ids.insert(job->id);
        loaded.jobs.append(*job);
    }
    return loaded;
}

Loaded read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

} // namespace TransferStateFile
