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

QString clipName(const QByteArray &path)
{
    return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
}

qint64 clipId(Statements &statements, qint64 roll, const QByteArray &path, std::int64_t size, const DigestList &digests)
{
    QSqlQuery &upserted = statements.run(QStringLiteral(
        "INSERT INTO clips (roll_id, path, name, size) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (roll_id, path, size) DO UPDATE SET name = excluded.name RETURNING id, content_id"),
        {roll, QString::fromUtf8(path), clipName(path), qint64(size)});
    if (!upserted.next())
        throw Failed{QStringLiteral("no clip row for %1").arg(QString::fromUtf8(path))};
    const qint64 clip = upserted.value(0).toLongLong();
    const bool linked = !upserted.value(1).isNull();
    upserted.finish();
    for (const auto &[algorithm, value] : digests) {
        statements.run(QStringLiteral("INSERT INTO clip_checksums (clip_id, algorithm, value) VALUES (?, ?, ?) "
                                      "ON CONFLICT (clip_id, algorithm) DO NOTHING"),
                       {clip, hashAlgorithmName(algorithm), QString::fromLatin1(value.toLower())});
    }
    if (linked)
        return clip;
    // A new clip joins the content of a clip of the same size with a
    // checksum in common, or starts one of its own.
    statements.run(QStringLiteral(
        "UPDATE clips SET content_id = COALESCE((SELECT MIN(twin.content_id) FROM clip_checksums own "
        "JOIN clip_checksums other ON other.algorithm = own.algorithm AND other.value = own.value "
        "JOIN clips twin ON twin.id = other.clip_id WHERE own.clip_id = ? AND twin.size = ? AND twin.id <> ?), ?) "
        "WHERE id = ? AND content_id IS NULL"),
        {clip, qint64(size), clip, clip, clip});
    return clip;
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

void writeClip(Statements &statements, const CatalogClip &clip)
{
    clipId(statements, rollId(statements, clip.roll), clip.clipPath, clip.size, clip.digests);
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

// How many copies one statement takes: a bounded number of values.
constexpr qsizetype copiesPerStatement = 200;

// Copies of one run of the batch, a few statements for many of them: each
// clip once (a clip copied to several drives is several copies), its
// checksums, the new clips linked to their content, then the copies.
void writeCopies(Statements &statements, const QList<const CatalogCopy *> &copies)
{
    struct ClipKey
    {
        qint64 roll;
        QByteArray path;
        std::int64_t size;
        bool operator==(const ClipKey &) const = default;
    };
    QList<ClipKey> keys;
    QList<const CatalogCopy *> clipOf; // the first copy of each clip
    for (const CatalogCopy *copy : copies) {
        const ClipKey key{rollId(statements, copy->roll), copy->clipPath, copy->size};
        if (!keys.contains(key)) {
            keys.append(key);
            clipOf.append(copy);
        }
    }
    QVariantList values;
    for (const ClipKey &key : keys)
        values << key.roll << QString::fromUtf8(key.path) << clipName(key.path) << qint64(key.size);
    QSqlQuery &upserted = statements.run(QStringLiteral(
        "INSERT INTO clips (roll_id, path, name, size) VALUES %1 "
        "ON CONFLICT (roll_id, path, size) DO UPDATE SET name = excluded.name RETURNING id, content_id, roll_id, path, size")
                                             .arg(placeholders(keys.size(), 4)),
                                         values);
    QHash<QString, qint64> clipIds;
    QList<qint64> unlinked;
    const auto textKey = [](qint64 roll, const QString &path, qint64 size) {
        return QStringLiteral("%1\t%2\t%3").arg(roll).arg(size).arg(path);
    };
    while (upserted.next()) {
        const qint64 id = upserted.value(0).toLongLong();
        clipIds.insert(textKey(upserted.value(2).toLongLong(), upserted.value(3).toString(), upserted.value(4).toLongLong()), id);
        if (upserted.value(1).isNull())
            unlinked.append(id);
    }
    upserted.finish();
    const auto idOf = [&](const CatalogCopy &copy) {
        const qint64 id = clipIds.value(textKey(rollId(statements, copy.roll), QString::fromUtf8(copy.clipPath), copy.size), -1);
        if (id < 0)
            throw Failed{QStringLiteral("no clip row for %1").arg(QString::fromUtf8(copy.clipPath))};
        return id;
    };
    values.clear();
    qsizetype checksums = 0;
    for (const CatalogCopy *copy : std::as_const(clipOf)) {
        for (const auto &[algorithm, value] : copy->digests) {
            values << idOf(*copy) << hashAlgorithmName(algorithm) << QString::fromLatin1(value.toLower());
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
    // Each copy once, its latest verification; an older one sent late
    // changes nothing (every expression reads the row as it was). The
    // copy's own verification is its date and computer; checks date the
    // later ones.
    QHash<QString, const CatalogCopy *> latest;
    QStringList order;
    for (const CatalogCopy *copy : copies) {
        const QString key = QStringLiteral("%1\t%2\t%3").arg(idOf(*copy)).arg(driveId(statements, copy->drive)).arg(copy->path);
        const auto found = latest.find(key);
        if (found == latest.end()) {
            latest.insert(key, copy);
            order.append(key);
        } else if ((*found)->verifiedAt <= copy->verifiedAt) {
            *found = copy;
        }
    }
    values.clear();
    for (const QString &key : std::as_const(order)) {
        const CatalogCopy &copy = *latest.value(key);
        values << idOf(copy) << driveId(statements, copy.drive) << copy.path << copy.drive.mountPoint << qint64(copy.verifiedAt)
               << copy.host << copyStateName(CopyState::verified);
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
