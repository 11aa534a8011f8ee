/*
 * Checks a folder against its recorded digests and can add the outcome to its ASC MHL history.
 * check() takes the expected digests from that history or, failing that, from a checksum file,
 * then hashes the recorded files and after them the ones no record names. Problems with the
 * manifests go into the same result list as problems with the media. seal() writes a new
 * generation from the digests check() computed, without hashing again. It passes over entries that
 * neither match nor are new, and sealable() tells whether there are any.
 */
#include "core/manifest/manifest_check.h"

#include "core/io/confined_folder.h"
#include "core/io/file_hash.h"
#include "core/io/file_ops.h"
#include "core/manifest/c4_id.h"
#include "core/manifest/checksum_file.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QUtf8StringView>

namespace ManifestCheck {

namespace {

// The strongest format the entry has, as this check computes it again.
HashAlgorithm formatToCheck(const DigestList &digests)
{
    // The first format in this order that the entry has is the one checked: an entry with MD5 and
    // xxHash64 is checked by xxHash64.
    for (const HashAlgorithm preferred : {HashAlgorithm::xxh128, HashAlgorithm::sha256, HashAlgorithm::xxh64, HashAlgorithm::md5}) {
        if (!digestIn(digests, preferred).isEmpty())
            return preferred;
    }
    // Reached when the entry has none of these formats. check() then compares with an empty digest
    // and reports the file as changed.
    return HashAlgorithm::xxh128;
}

struct Expected
{
    QByteArray relativePath;
    DigestList digests;
};

// A manifest's whole content, read through the folder; a result (missing,
// refused, damaged) in `problem` when it cannot be had.
std::optional<QByteArray> readWhole(const ConfinedFolder &root, const QByteArray &relative, FileResult *problem)
{
    ConfinedFolder::Entry entry = root.openFile(relative);
    if (entry.found != ConfinedFolder::Found::file) {
        *problem = {relative, entry.found == ConfinedFolder::Found::refused ? Status::refused : Status::missing};
        problem->reason = entry.reason;
        return std::nullopt;
    }
    QByteArray content;
    try {
        char buffer[65536];
        while (const std::int64_t n = FileOps::readFull(entry.file.fd(), buffer, sizeof buffer, root.path() / relative))
            content.append(buffer, n);
    } catch (const FileOps::FileError &error) {
        *problem = {relative, Status::damaged};
        problem->reason = QString::fromStdString(error.what());
        return std::nullopt;
    }
    return content;
}

// Reads the folder's ASC MHL history into `expected`; what is wrong with it
// goes into `result`. False when no generation could be read from its chain.
bool readHistory(const ConfinedFolder &root, Result &result, QList<Expected> &expected)
{
    const QByteArray chainPath = AscMhl::folderName + '/' + AscMhl::chainFileName;
    FileResult problem;
    // Not read with AscMhl::readChain(), whose empty list would not tell a missing chain from a
    // refused or damaged one.
    const std::optional<QByteArray> chainXml = readWhole(root, chainPath, &problem);
    if (!chainXml) {
        result.files.append(problem);
        return false;
    }
    QString damage;
    const QList<AscMhl::Generation> chain = AscMhl::parseChain(*chainXml, &damage);
    // Damage alone does not end the reading: a chain with wrong numbering can still list
    // generations, and these are used. Only an empty list makes check() turn to a checksum file.
    if (!damage.isEmpty())
        result.files.append({chainPath, Status::damaged, 0, {}, 0, damage});
    if (chain.isEmpty())
        return false;

    QList<QList<AscMhl::HashEntry>> generations;
    for (const AscMhl::Generation &generation : chain) {
        const QByteArray path = AscMhl::folderName + '/' + generation.fileName;
        const std::optional<QByteArray> xml = readWhole(root, path, &problem);
        // One manifest that cannot be had is reported, and the other generations still count.
        if (!xml) {
            result.files.append(problem);
            continue;
        }
        // The mismatch is reported, yet the manifest's entries are still used, so the media files
        // are compared as well. The reported entry alone keeps allMatch() and sealable() false.
        if (C4Id::of(*xml) != generation.c4)
            result.files.append({path, Status::changed, 0, {}, 0, QStringLiteral("its C4 ID is not the one the chain lists")});
        const auto entries = AscMhl::parseManifest(*xml);
        if (!entries)
            result.files.append({path, Status::damaged, 0, {}, 0, QStringLiteral("not a readable manifest")});
        generations.append(entries.value_or(QList<AscMhl::HashEntry>()));
    }
    // Relies on `generations` being in the chain's order, oldest first: a file recorded in
    // generations 1 and 3 is expected as generation 3 has it.
    for (const AscMhl::HashEntry &entry : AscMhl::latestEntries(generations))
        expected.append({entry.relativePath, entry.digests});
    result.fromMhl = true;
    result.basis = QStringLiteral("ASC MHL generations %1–%2").arg(chain.first().number).arg(chain.last().number);
    return true;
}

void readChecksumFile(const ConfinedFolder &root, Result &result, QList<Expected> &expected)
{
    // The first file in this order that yields an entry is the only one used; those after it are
    // not read.
    for (const HashAlgorithm algorithm : {HashAlgorithm::sha256, HashAlgorithm::xxh128, HashAlgorithm::xxh64, HashAlgorithm::md5}) {
        FileResult problem;
        const std::optional<QByteArray> text = readWhole(root, ChecksumFile::fileName(algorithm), &problem);
        if (!text) {
            // A folder need not have a checksum file for each format, so a missing one is no
            // finding. A refused or damaged one is.
            if (problem.status != Status::missing)
                result.files.append(problem);
            continue;
        }
        const QList<ChecksumFile::Entry> entries = ChecksumFile::decode(*text, algorithm);
        if (entries.isEmpty())
            continue;
        result.basis = QString::fromLatin1(ChecksumFile::fileName(algorithm));
        for (const ChecksumFile::Entry &entry : entries)
            expected.append({entry.relativePath, {{algorithm, entry.digest}}});
        return;
    }
}

// Hashes a file the check found, in `format` and, for a later seal, in
// xxHash128 too (an MHL carries no SHA-256).
FileResult hashed(ConfinedFolder::Entry &entry, const QByteArray &relative, HashAlgorithm format, const FsPath &shownAs)
{
    std::vector<HashAlgorithm> algorithms{format};
    // A file checked by SHA-256 gets an xxHash128 digest in the same call, so that seal() has one
    // it can write.
    if (!AscMhl::knows(format))
        algorithms.push_back(HashAlgorithm::xxh128);
    std::optional<DigestList> now;
    try {
        now = FileHash::hashOpenFile(entry.file.fd(), shownAs, {.algorithms = algorithms});
    } catch (const FileOps::FileError &) {
    }
    // `matches` means only that the file could be hashed; check() still has to compare the digest.
    // A file that fails while being hashed is given as changed, without digests.
    return {relative, now ? Status::matches : Status::changed, entry.stat.size, now.value_or(DigestList{}), entry.stat.modifiedNs};
}

} // namespace

QString statusName(Status status)
{
    switch (status) {
    case Status::matches: break;
    case Status::missing: return QStringLiteral("missing");
    case Status::changed: return QStringLiteral("changed");
    case Status::added: return QStringLiteral("new");
    case Status::refused: return QStringLiteral("refused");
    case Status::damaged: return QStringLiteral("damaged");
    }
    return QStringLiteral("ok");
}

bool Result::allMatch() const
{
    // New files and faulty manifests are in `files` too, so one of either makes this false. An
    // empty list without an error gives true.
    return error.isEmpty() && count(Status::matches) == files.size();
}

int Result::count(Status status) const
{
    return static_cast<int>(std::count_if(files.cbegin(), files.cend(),
                                          [&](const FileResult &file) { return file.status == status; }));
}

bool Result::sealable() const
{
    // New files do not stand in the way, as seal() records them as "original". Three matching and
    // two new files out of five can be sealed; with one missing as well, the count is five of six
    // and they cannot.
    return error.isEmpty() && count(Status::matches) + count(Status::added) == files.size();
}

Result check(const FsPath &folder, const std::function<void(const QByteArray &)> &progress)
{
    Result result;
    std::optional<ConfinedFolder> opened;
    try {
        opened.emplace(folder);
    } catch (const FileOps::FileError &error) {
        result.error = error.text();
        return result;
    }
    const ConfinedFolder &root = *opened;
    QList<Expected> expected;
    // Looks at the name itself without following a link, so a broken link called "ascmhl" counts
    // as a history too. A folder without one skips readHistory(), which would list the chain as
    // missing.
    const bool hasHistory = FileOps::lstatPath(folder / AscMhl::folderName).has_value();
    // When the history fails, what readHistory() put into `result` stays there beside the findings
    // from the checksum file.
    if (!hasHistory || !readHistory(root, result, expected))
        readChecksumFile(root, result, expected);
    // No basis means that neither source gave anything to compare with. With a history present,
    // the first entry in `files` is the chain's problem, as readHistory() ran first, and it
    // supplies the reason shown.
    if (result.basis.isEmpty()) {
        result.error = hasHistory
            ? QStringLiteral("the ASC MHL history in %1 cannot be read (%2: %3) and there is no tovanel checksum file")
                  .arg(folder.toDisplay(), QString::fromUtf8(result.files.value(0).relativePath),
                       result.files.value(0).reason.isEmpty() ? statusName(result.files.value(0).status)
                                                              : result.files.value(0).reason)
            : QStringLiteral("no manifest in %1 (neither an ascmhl folder nor a tovanel checksum file)").arg(folder.toDisplay());
        return result;
    }

    const QList<QByteArray> present = root.listFiles(AscMhl::isIgnored);
    const QSet<QByteArray> presentSet(present.cbegin(), present.cend());
    // Earlier versions wrote a name that is not UTF-8 into the MHL with
    // replacement marks: such an entry finds its file by that text, when
    // only one file has it.
    QMultiHash<QString, QByteArray> presentByText;
    // Several names can turn into the same text, since each invalid byte becomes the same mark:
    // "a" followed by FF and "a" followed by FE do. The multi-hash keeps them all, so that an
    // ambiguous text can be recognised.
    for (const QByteArray &relative : present) {
        if (!QUtf8StringView(relative).isValidUtf8())
            presentByText.insert(QString::fromUtf8(relative), relative);
    }

    QSet<QByteArray> recorded;
    for (Expected file : expected) {
        // The bytes are the replacement mark in UTF-8. A file that really has this name is taken
        // first. With no candidate or several, the entry keeps its recorded path.
        if (!presentSet.contains(file.relativePath) && file.relativePath.contains("\xEF\xBF\xBD")) {
            const QList<QByteArray> candidates = presentByText.values(QString::fromUtf8(file.relativePath));
            if (candidates.size() == 1)
                file.relativePath = candidates.first();
        }
        // Noted after the path was replaced, or the loop below would report the file found this
        // way as new.
        recorded.insert(file.relativePath);
        if (progress)
            progress(file.relativePath);
        // Opening the file decides, not the listing: a recorded file whose name is on the ignore
        // list is absent from `present` but is still checked.
        ConfinedFolder::Entry entry = root.openFile(file.relativePath);
        if (entry.found != ConfinedFolder::Found::file) {
            const bool refused = entry.found == ConfinedFolder::Found::refused;
            result.files.append({file.relativePath, refused ? Status::refused : Status::missing, 0, {}, 0, entry.reason});
            continue;
        }
        const HashAlgorithm format = formatToCheck(file.digests);
        FileResult checked = hashed(entry, file.relativePath, format, folder / file.relativePath);
        // A file that could not be hashed is already marked as changed, so only hashed ones are
        // compared.
        if (checked.status == Status::matches && digestIn(checked.digests, format) != digestIn(file.digests, format))
            checked.status = Status::changed;
        result.files.append(checked);
    }
    // Needs `recorded` complete, so it runs after all expected files were handled.
    for (const QByteArray &relative : present) {
        if (recorded.contains(relative))
            continue;
        if (progress)
            progress(relative);
        ConfinedFolder::Entry entry = root.openFile(relative);
        if (entry.found == ConfinedFolder::Found::refused) {
            result.files.append({relative, Status::refused, 0, {}, 0, entry.reason});
            continue;
        }
        if (entry.found == ConfinedFolder::Found::missing)
            continue; // gone since it was listed
        // There is no recorded format to follow here, so xxHash128 is computed, which an MHL can
        // carry.
        FileResult added = hashed(entry, relative, HashAlgorithm::xxh128, folder / relative);
        added.status = Status::added;
        result.files.append(added);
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
        // Size and modification time are those noted when the check opened the file, so they
        // belong with the digests and not with a later state of the file.
        AscMhl::HashEntry entry{.relativePath = file.relativePath,
                                .size = file.size,
                                .modifiedNs = file.modifiedNs,
                                .action = file.status == Status::matches ? QStringLiteral("verified") : QStringLiteral("original"),
                                .hashDate = now};
        // Drops digests an MHL cannot carry: of SHA-256 and xxHash128, only the latter is written.
        for (const auto &[algorithm, value] : file.digests) {
            if (AscMhl::knows(algorithm))
                entry.digests.emplace_back(algorithm, value);
        }
        entries.append(entry);
    }
    // Throws when the folder has generations but its chain is missing or unreadable, so a result
    // that rests on a checksum file for that reason cannot be sealed.
    return AscMhl::writeGeneration(folder, entries,
                                   {.creationDate = now,
                                    .hostName = QSysInfo::machineHostName(),
                                    .toolVersion = QStringLiteral(TOVANEL_VERSION),
                                    .process = QStringLiteral("in-place")});
}

} // namespace ManifestCheck
