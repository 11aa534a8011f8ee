#include "core/catalog/catalog_store.h"

#include "core/io/json_values.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QStringList>
#include <QSqlQuery>
#include <QVariant>

namespace CatalogStore {

namespace {

struct Failed
{
    QString message;
};

// The statements of one transaction, prepared once for the connection.
class Statements
{
public:
    explicit Statements(CatalogConnection &connection)
        : m_connection(connection)
    {
    }
    // A statement left with rows to read would hold its snapshot open.
    ~Statements()
    {
        for (QSqlQuery *query : std::as_const(m_used))
            query->finish();
    }
    Statements(const Statements &) = delete;
    Statements &operator=(const Statements &) = delete;

    QSqlQuery &run(const QString &sql, const QVariantList &values)
    {
        QString error;
        QSqlQuery *query = m_connection.prepared(sql, &error);
        if (!query)
            throw Failed{error};
        m_used.insert(query);
        for (int i = 0; i < values.size(); ++i)
            query->bindValue(i, CatalogDialect::bound(values.at(i)));
        if (!query->exec())
            throw Failed{query->lastError().text()};
        return *query;
    }

    // The id the statement returned, or the one `select` finds.
    qint64 id(const QString &sql, const QVariantList &values)
    {
        QSqlQuery &query = run(sql, values);
        if (!query.next())
            throw Failed{QStringLiteral("no row for: %1").arg(sql.simplified())};
        const qint64 id = query.value(0).toLongLong();
        query.finish();
        return id;
    }

    // Rolls and drives met before in this transaction: the ids found then.
    QHash<QString, qint64> rolls;
    QHash<QString, qint64> drives;

private:
    CatalogConnection &m_connection;
    QSet<QSqlQuery *> m_used;
};

qint64 rollId(Statements &statements, const CatalogRoll &roll)
{
    const QString key = QStringList{roll.volumeUuid, roll.volumeLabel, roll.fingerprint, roll.origin,
                                    QString::number(roll.importedAt)}.join(QChar(0));
    if (const auto known = statements.rolls.constFind(key); known != statements.rolls.cend())
        return *known;
    return statements.rolls[key] = statements.id(QStringLiteral(
        "INSERT INTO rolls (volume_uuid, volume_label, fingerprint, origin, first_imported_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (volume_uuid, volume_label, fingerprint, origin) DO UPDATE SET "
        "first_imported_at = {least}(rolls.first_imported_at, excluded.first_imported_at) RETURNING id"),
        {roll.volumeUuid, roll.volumeLabel, roll.fingerprint, roll.origin, qint64(roll.importedAt)});
}

qint64 driveId(Statements &statements, const CatalogDrive &drive)
{
    const QString key = QStringList{drive.key, drive.volumeUuid, drive.volumeLabel, drive.serial}.join(QChar(0));
    if (const auto known = statements.drives.constFind(key); known != statements.drives.cend())
        return *known;
    return statements.drives[key] = statements.id(QStringLiteral(
        "INSERT INTO drives (drive_key, volume_uuid, volume_label, serial) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (drive_key) DO UPDATE SET volume_label = excluded.volume_label, "
        "serial = CASE WHEN excluded.serial = '' THEN drives.serial ELSE excluded.serial END RETURNING id"),
        {drive.key, drive.volumeUuid, drive.volumeLabel, drive.serial});
}

void addCheck(Statements &statements, qint64 copy, std::int64_t at, const QString &host, CopyState result)
{
    statements.run(QStringLiteral("INSERT INTO checks (copy_id, checked_at, host, result) VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT (copy_id, checked_at, host) DO NOTHING"),
                   {copy, qint64(at), host, copyStateName(result)});
}

void writeCheck(Statements &statements, const CatalogCheck &check)
{
    QList<qint64> copies;
    QSqlQuery &found = statements.run(QStringLiteral("SELECT id FROM copies WHERE path = ?"), {check.path});
    while (found.next())
        copies.append(found.value(0).toLongLong());
    found.finish();
    for (const qint64 copy : std::as_const(copies)) {
        if (check.result == CopyState::verified) {
            statements.run(QStringLiteral("UPDATE copies SET state = ?, verified_at = ?, host = ? WHERE id = ? AND verified_at <= ?"),
                           {copyStateName(check.result), qint64(check.checkedAt), check.host, copy, qint64(check.checkedAt)});
        } else {
            statements.run(QStringLiteral("UPDATE copies SET state = ? WHERE id = ?"), {copyStateName(check.result), copy});
        }
        addCheck(statements, copy, check.checkedAt, check.host, check.result);
    }
}

void writeCardImport(Statements &statements, const CardImportRecord &record)
{
    statements.run(QStringLiteral(
        "INSERT INTO card_imports (volume_uuid, volume_label, fingerprint, file_count, total_bytes, imported_at, "
        "destinations, all_verified) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (fingerprint, volume_uuid, volume_label, destinations, imported_at) DO NOTHING"),
        {record.volumeUuid, record.volumeLabel, record.fingerprint, qint64(record.fileCount), qint64(record.totalBytes),
         qint64(record.importedAt.toMSecsSinceEpoch()), CatalogStore::destinationsText(record.destinations),
         record.allVerified ? 1 : 0});
}

// "(?, ?, ?), (?, ?, ?)": `rows` groups of `columns` placeholders.
QString placeholders(qsizetype rows, int columns)
{
    QStringList one(columns, QStringLiteral("?"));
    const QString row = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringList(rows, row).join(QStringLiteral(", "));
}

// How many copies one statement takes: a bounded number of values (binding
// costs more per value the more a statement has: 50 cost less than 200).
constexpr qsizetype copiesPerStatement = 50;

// A clip as one batch tells it apart, and a copy of it.
struct ClipKey
{
    qint64 roll;
    QString path;
    qint64 size;
    bool operator==(const ClipKey &) const = default;
};
size_t qHash(const ClipKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.roll, key.path, key.size);
}
struct CopyKey
{
    qint64 clip;
    qint64 drive;
    QString path;
    bool operator==(const CopyKey &) const = default;
};
size_t qHash(const CopyKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.clip, key.drive, key.path);
}

// Finds or adds each of `clips` (all different) with its checksums, in a few
// statements, and links the new ones to their content: their rows, in order.
QList<qint64> writeClips(Statements &statements, const QList<ClipKey> &clips, const QList<const DigestList *> &digests)
{
    QHash<ClipKey, qsizetype> clipIndex;
    for (qsizetype i = 0; i < clips.size(); ++i)
        clipIndex.insert(clips.at(i), i);
    QVariantList values;
    values.reserve(clips.size() * 4);
    for (const ClipKey &key : clips)
        values << key.roll << key.path << key.path.mid(key.path.lastIndexOf(QLatin1Char('/')) + 1) << key.size;
    QSqlQuery &upserted = statements.run(QStringLiteral(
        "INSERT INTO clips (roll_id, path, name, size) VALUES %1 "
        "ON CONFLICT (roll_id, path, size) DO UPDATE SET name = excluded.name RETURNING id, content_id, roll_id, path, size")
                                             .arg(placeholders(clips.size(), 4)),
                                         values);
    QList<qint64> clipRows(clips.size(), -1);
    QList<qint64> unlinked;
    while (upserted.next()) {
        const qint64 id = upserted.value(0).toLongLong();
        const qsizetype index = clipIndex.value(
            ClipKey{upserted.value(2).toLongLong(), upserted.value(3).toString(), upserted.value(4).toLongLong()}, -1);
        if (index >= 0)
            clipRows[index] = id;
        if (upserted.value(1).isNull())
            unlinked.append(id);
    }
    upserted.finish();
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clipRows.at(i) < 0)
            throw Failed{QStringLiteral("no clip row for %1").arg(clips.at(i).path)};
    }
    values.clear();
    qsizetype checksums = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        for (const auto &[algorithm, value] : *digests.at(i)) {
            values << clipRows.at(i) << hashAlgorithmName(algorithm) << QString::fromLatin1(value.toLower());
            ++checksums;
        }
    }
    if (checksums > 0)
        statements.run(QStringLiteral("INSERT INTO clip_checksums (clip_id, algorithm, value) VALUES %1 "
                                      "ON CONFLICT (clip_id, algorithm) DO NOTHING").arg(placeholders(checksums, 3)),
                       values);
    if (!unlinked.isEmpty()) {
        // A new clip joins the content of the clips of its size with a
        // checksum in common (new ones of this batch too, whatever the order
        // the rows are met in: the smallest id of them all), or starts one.
        values.clear();
        for (const qint64 id : std::as_const(unlinked))
            values << id;
        statements.run(QStringLiteral(
            "UPDATE clips SET content_id = {least}(clips.id, COALESCE((SELECT MIN(COALESCE(twin.content_id, twin.id)) "
            "FROM clip_checksums own JOIN clip_checksums other ON other.algorithm = own.algorithm AND other.value = own.value "
            "JOIN clips twin ON twin.id = other.clip_id WHERE own.clip_id = clips.id AND twin.size = clips.size "
            "AND twin.id <> clips.id), clips.id)) WHERE id IN (%1)").arg(QStringList(unlinked.size(), QStringLiteral("?")).join(',')),
            values);
    }
    return clipRows;
}

void writeClip(Statements &statements, const CatalogClip &clip)
{
    writeClips(statements, {ClipKey{rollId(statements, clip.roll), QString::fromUtf8(clip.clipPath), qint64(clip.size)}},
               {&clip.digests});
}

// Copies of one run of the batch, a few statements for many of them: each
// clip once (a clip copied to several drives is several copies), then the
// copies. What each copy is (its clip, its drive) is worked out once: on a
// card of small files this is the catalog's own cost per file.
void writeCopies(Statements &statements, const QList<const CatalogCopy *> &copies)
{
    QList<ClipKey> clips;
    QList<const DigestList *> digests; // of each clip's first copy
    QHash<ClipKey, qsizetype> clipIndex;
    QList<qsizetype> clipOfCopy;
    QList<qint64> driveOfCopy;
    // A batch's copies come in runs of one roll and one drive.
    const CatalogRoll *roll = nullptr;
    qint64 rollRow = 0;
    const CatalogDrive *drive = nullptr;
    qint64 driveRow = 0;
    for (const CatalogCopy *copy : copies) {
        if (!roll || !(*roll == copy->roll)) {
            rollRow = rollId(statements, copy->roll);
            roll = &copy->roll;
        }
        if (!drive || !(*drive == copy->drive)) {
            driveRow = driveId(statements, copy->drive);
            drive = &copy->drive;
        }
        ClipKey key{rollRow, QString::fromUtf8(copy->clipPath), qint64(copy->size)};
        auto found = clipIndex.constFind(key);
        if (found == clipIndex.cend()) {
            found = clipIndex.insert(key, clips.size());
            clips.append(std::move(key));
            digests.append(&copy->digests);
        }
        clipOfCopy.append(*found);
        driveOfCopy.append(driveRow);
    }
    const QList<qint64> clipRows = writeClips(statements, clips, digests);
    // Each copy once, its latest verification; an older one sent late
    // changes nothing (every expression reads the row as it was). The
    // copy's own verification is its date and computer; checks date the
    // later ones.
    QHash<CopyKey, qsizetype> copyIndex;
    QList<qsizetype> order; // of each copy written, the copy that says it
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const CatalogCopy *copy = copies.at(i);
        CopyKey key{clipRows.at(clipOfCopy.at(i)), driveOfCopy.at(i), copy->path};
        const auto found = copyIndex.constFind(key);
        if (found == copyIndex.cend()) {
            copyIndex.insert(std::move(key), order.size());
            order.append(i);
        } else if (copies.at(order.at(*found))->verifiedAt <= copy->verifiedAt) {
            order[*found] = i;
        }
    }
    QVariantList values;
    values.reserve(order.size() * 7);
    const QString verified = copyStateName(CopyState::verified);
    for (const qsizetype i : std::as_const(order)) {
        const CatalogCopy &copy = *copies.at(i);
        values << clipRows.at(clipOfCopy.at(i)) << driveOfCopy.at(i) << copy.path << copy.drive.mountPoint
               << qint64(copy.verifiedAt) << copy.host << verified;
    }
    statements.run(QStringLiteral(
        "INSERT INTO copies (clip_id, drive_id, path, mount_point, verified_at, host, state) VALUES %1 "
        "ON CONFLICT (clip_id, drive_id, path) DO UPDATE SET "
        "mount_point = CASE WHEN copies.verified_at <= excluded.verified_at THEN excluded.mount_point ELSE copies.mount_point END, "
        "host = CASE WHEN copies.verified_at <= excluded.verified_at THEN excluded.host ELSE copies.host END, "
        "state = CASE WHEN copies.verified_at <= excluded.verified_at THEN excluded.state ELSE copies.state END, "
        "verified_at = {greatest}(copies.verified_at, excluded.verified_at)").arg(placeholders(order.size(), 7)),
                   values);
}

} // namespace

QString destinationsText(const QStringList &destinations)
{
    return QString::fromUtf8(JsonValues::compact(JsonValues::fromStringList(destinations)));
}

QStringList destinationsFromText(const QString &text)
{
    const auto json = JsonValues::parse(text.toUtf8());
    return json ? JsonValues::stringList(*json) : QStringList();
}

QString write(CatalogConnection &connection, const QList<CatalogEntry> &entries)
{
    QSqlDatabase &db = connection.database();
    if (const QString problem = connection.dialect().beginWrite(db); !problem.isEmpty())
        return problem;
    try {
        Statements statements(connection);
        // Runs of copies go a few statements for many; the other entries
        // one by one, in their order.
        QList<const CatalogCopy *> run;
        const auto flushCopies = [&] {
            for (qsizetype first = 0; first < run.size(); first += copiesPerStatement)
                writeCopies(statements, run.mid(first, copiesPerStatement));
            run.clear();
        };
        for (const CatalogEntry &entry : entries) {
            if (entry.copy)
                run.append(&*entry.copy);
            if (entry.check || entry.clip || entry.cardImport)
                flushCopies();
            if (entry.check)
                writeCheck(statements, *entry.check);
            if (entry.clip)
                writeClip(statements, *entry.clip);
            if (entry.cardImport)
                writeCardImport(statements, *entry.cardImport);
        }
        flushCopies();
    } catch (const Failed &failed) {
        db.rollback();
        connection.forgetPrepared();
        return failed.message;
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        return error;
    }
    return {};
}

} // namespace CatalogStore
