#include "core/manifest/manifest_check.h"

#include "core/io/file_hash.h"
#include "core/io/file_ops.h"
#include "core/manifest/c4_id.h"
#include "core/manifest/checksum_file.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include <dirent.h>

namespace ManifestCheck {

namespace {

// Every file below `folder` that a manifest would list, by relative path.
void listFiles(const FsPath &folder, const QByteArray &relative, QList<QByteArray> &files)
{
    DIR *dir = ::opendir((relative.isEmpty() ? folder : folder / relative).c_str());
    if (!dir)
        return;
    QList<QPair<QByteArray, bool>> entries; // name, is a folder
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || AscMhl::isIgnored(name))
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const auto stat = FileOps::lstatPath(folder / path);
        if (stat && (stat->isRegular() || stat->isDirectory()))
            entries.append({path, stat->isDirectory()});
    }
    ::closedir(dir);
    for (const auto &[path, isFolder] : entries) {
        if (isFolder)
            listFiles(folder, path, files);
        else
            files.append(path);
    }
}

// The strongest format the entry has, as this check computes it again.
HashAlgorithm formatToCheck(const DigestList &digests)
{
    for (const HashAlgorithm preferred : {HashAlgorithm::xxh128, HashAlgorithm::sha256, HashAlgorithm::xxh64, HashAlgorithm::md5}) {
        if (!digestIn(digests, preferred).isEmpty())
            return preferred;
    }
    return HashAlgorithm::xxh128;
}

struct Expected
{
    QByteArray relativePath;
    DigestList digests;
};

} // namespace

QString statusName(Status status)
{
    switch (status) {
    case Status::matches: break;
    case Status::missing: return QStringLiteral("missing");
    case Status::changed: return QStringLiteral("changed");
    case Status::added: return QStringLiteral("new");
    }
    return QStringLiteral("ok");
}

bool Result::allMatch() const
{
    return error.isEmpty() && count(Status::matches) == files.size();
}

int Result::count(Status status) const
{
    return static_cast<int>(std::count_if(files.cbegin(), files.cend(),
                                          [&](const FileResult &file) { return file.status == status; }));
}

Result check(const FsPath &folder, const std::function<void(const QByteArray &)> &progress)
{
    Result result;
    QList<Expected> expected;
    const QList<AscMhl::Generation> chain = AscMhl::readChain(folder);
    if (!chain.isEmpty()) {
        result.fromMhl = true;
        result.basis = QStringLiteral("ASC MHL generations %1–%2").arg(chain.first().number).arg(chain.last().number);
        for (const AscMhl::Generation &generation : chain) {
            const FsPath manifest = folder / AscMhl::folderName / generation.fileName;
            QByteArray c4;
            try {
                c4 = C4Id::ofFile(manifest);
            } catch (const FileOps::FileError &) {
            }
            if (c4 != generation.c4)
                result.files.append({AscMhl::folderName + '/' + generation.fileName, c4.isEmpty() ? Status::missing : Status::changed});
        }
        for (const AscMhl::HashEntry &entry : AscMhl::latestEntries(folder))
            expected.append({entry.relativePath, entry.digests});
    } else {
        for (const HashAlgorithm algorithm : {HashAlgorithm::sha256, HashAlgorithm::xxh128, HashAlgorithm::xxh64, HashAlgorithm::md5}) {
            const QList<ChecksumFile::Entry> entries = ChecksumFile::read(folder, algorithm);
            if (entries.isEmpty())
                continue;
            result.basis = QString::fromLatin1(ChecksumFile::fileName(algorithm));
            for (const ChecksumFile::Entry &entry : entries)
                expected.append({entry.relativePath, {{algorithm, entry.digest}}});
            break;
        }
    }
    if (result.basis.isEmpty()) {
        result.error = QStringLiteral("no manifest in %1 (neither an ascmhl folder nor a tovanel checksum file)")
                           .arg(folder.toDisplay());
        return result;
    }

    QList<QByteArray> present;
    listFiles(folder, {}, present);
    // Manifests are text: a name that is not UTF-8 was recorded with
    // replacement marks, and is found again by that same text.
    QHash<QString, QByteArray> presentByText;
    for (const QByteArray &relative : present)
        presentByText.insert(QString::fromUtf8(relative), relative);

    QSet<QByteArray> recorded;
    for (Expected file : expected) {
        if (!FileOps::lstatPath(folder / file.relativePath))
            file.relativePath = presentByText.value(QString::fromUtf8(file.relativePath), file.relativePath);
        recorded.insert(file.relativePath);
        if (progress)
            progress(file.relativePath);
        const FsPath path = folder / file.relativePath;
        const auto stat = FileOps::lstatPath(path);
        if (!stat || !stat->isRegular()) {
            result.files.append({file.relativePath, Status::missing});
            continue;
        }
        const HashAlgorithm format = formatToCheck(file.digests);
        std::optional<DigestList> now;
        try {
            now = FileHash::hashFile(path, {.algorithms = {format}});
        } catch (const FileOps::FileError &) {
        }
        const bool same = now && digestIn(*now, format) == digestIn(file.digests, format);
        result.files.append({file.relativePath, same ? Status::matches : Status::changed, stat->size, now.value_or(DigestList{})});
    }
    for (const QByteArray &relative : present) {
        if (recorded.contains(relative))
            continue;
        if (progress)
            progress(relative);
        const FsPath path = folder / relative;
        std::optional<DigestList> now;
        try {
            now = FileHash::hashFile(path, {.algorithms = {HashAlgorithm::xxh128}});
        } catch (const FileOps::FileError &) {
        }
        result.files.append({relative, Status::added, FileOps::lstatPath(path).value_or(FileOps::FileStat{}).size,
                             now.value_or(DigestList{})});
    }
    return result;
}

AscMhl::Generation seal(const FsPath &folder, const Result &result)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<AscMhl::HashEntry> entries;
    for (const FileResult &file : result.files) {
        if (file.status != Status::matches && file.status != Status::added)
            continue;
        if (file.relativePath.startsWith(AscMhl::folderName + '/'))
            continue;
        AscMhl::HashEntry entry{.relativePath = file.relativePath,
                                .size = file.size,
                                .modifiedNs = FileOps::lstatPath(folder / file.relativePath).value_or(FileOps::FileStat{}).modifiedNs,
                                .action = file.status == Status::matches ? QStringLiteral("verified") : QStringLiteral("original"),
                                .hashDate = now};
        for (const auto &[algorithm, value] : file.digests) {
            if (AscMhl::knows(algorithm))
                entry.digests.emplace_back(algorithm, value);
        }
        if (entry.digests.empty()) {
            // Checked against a hash an MHL cannot carry (SHA-256): add xxHash128.
            const auto digests = FileHash::hashFile(folder / file.relativePath, {.algorithms = {HashAlgorithm::xxh128}});
            entry.digests = digests.value_or(DigestList{});
        }
        entries.append(entry);
    }
    return AscMhl::writeGeneration(folder, entries,
                                   {.creationDate = now,
                                    .hostName = QSysInfo::machineHostName(),
                                    .toolVersion = QStringLiteral(TOVANEL_VERSION),
                                    .process = QStringLiteral("in-place")});
}

} // namespace ManifestCheck
