#include "core/catalog/catalog_queries.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace CatalogQueries {

namespace {

// Runs `sql` with `values` bound in order; false with `error` on failure.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error)
{
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool isChecksum(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{16,128}$"));
    return hex.match(text).hasMatch();
}

QString rollLabel(const QString &label, const QString &origin)
{
    return label.isEmpty() ? origin : label;
}

} // namespace

std::optional<QList<ClipPlaces>> where(CatalogConnection &connection, const QString &text, QString *error)
{
    QSqlQuery query(connection.database());
    const bool checksum = isChecksum(text);
    const QString matching = checksum
        ? QStringLiteral("SELECT clip_id FROM clip_checksums WHERE value = ?")
        : QStringLiteral("SELECT clip_id FROM copies WHERE path = ? UNION SELECT id FROM clips WHERE path = ? "
                         "UNION SELECT id FROM clips WHERE name = ?");
    const QVariantList values = checksum ? QVariantList{text.toLower()} : QVariantList{text, text, text};
    const QString sql = QStringLiteral(
        "SELECT cl.id, r.volume_label, r.origin, cl.path, cl.size, d.volume_label, d.volume_uuid, d.drive_key, "
        "co.path, co.mount_point, co.verified_at, co.host, co.state FROM clips cl "
        "JOIN rolls r ON r.id = cl.roll_id JOIN copies co ON co.clip_id = cl.id JOIN drives d ON d.id = co.drive_id "
        "WHERE cl.id IN (%1) ORDER BY r.first_imported_at, cl.path, cl.id, d.volume_label, co.path").arg(matching);
    if (!run(query, sql, values, error))
        return std::nullopt;
    QList<ClipPlaces> clips;
    qint64 currentClip = -1;
    QList<qint64> clipIds;
    while (query.next()) {
        if (query.value(0).toLongLong() != currentClip) {
            currentClip = query.value(0).toLongLong();
            clipIds.append(currentClip);
            clips.append({rollLabel(query.value(1).toString(), query.value(2).toString()), query.value(3).toString(),
                          query.value(4).toLongLong(), {}, {}});
        }
        clips.last().copies.append({query.value(5).toString(), query.value(6).toString(), query.value(7).toString(),
                                    query.value(8).toString(), query.value(9).toString(), query.value(10).toLongLong(),
                                    query.value(11).toString(),
                                    copyStateFromName(query.value(12).toString()).value_or(CopyState::changed)});
    }
    query.finish();
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (!run(query, QStringLiteral("SELECT algorithm, value FROM clip_checksums WHERE clip_id = ? ORDER BY algorithm"),
                 {clipIds.at(i)}, error))
            return std::nullopt;
        while (query.next()) {
            if (const auto algorithm = hashAlgorithmFromName(query.value(0).toString()))
                clips[i].digests.emplace_back(*algorithm, query.value(1).toString().toLatin1());
        }
    }
    return clips;
}

std::optional<QList<RollSummary>> rolls(CatalogConnection &connection, QString *error)
{
    QSqlQuery query(connection.database());
    if (!run(query, QStringLiteral(
            "SELECT r.id, r.volume_uuid, r.volume_label, r.fingerprint, r.origin, r.first_imported_at, "
            "COUNT(cl.id), COALESCE(SUM(cl.size), 0) FROM rolls r LEFT JOIN clips cl ON cl.roll_id = r.id "
            "GROUP BY r.id, r.volume_uuid, r.volume_label, r.fingerprint, r.origin, r.first_imported_at "
            "ORDER BY r.first_imported_at, r.id"), {}, error))
        return std::nullopt;
    QList<RollSummary> result;
    QMap<qint64, qsizetype> indexOf;
    while (query.next()) {
        RollSummary summary;
        summary.id = query.value(0).toLongLong();
        summary.roll = {query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                        query.value(4).toString(), query.value(5).toLongLong()};
        summary.clips = query.value(6).toInt();
        summary.bytes = query.value(7).toLongLong();
        indexOf.insert(summary.id, result.size());
        result.append(summary);
    }
    if (!run(query, QStringLiteral(
            "SELECT cl.roll_id, d.volume_label, d.volume_uuid, d.drive_key, COUNT(co.id), MAX(co.verified_at) "
            "FROM copies co JOIN clips cl ON cl.id = co.clip_id JOIN drives d ON d.id = co.drive_id "
            "WHERE co.state = 'verified' GROUP BY cl.roll_id, d.id, d.volume_label, d.volume_uuid, d.drive_key "
            "ORDER BY cl.roll_id, d.volume_label, d.drive_key"), {}, error))
        return std::nullopt;
    while (query.next()) {
        const qsizetype index = indexOf.value(query.value(0).toLongLong(), -1);
        if (index < 0)
            continue;
        RollSummary &summary = result[index];
        summary.drives.append({query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                               query.value(4).toInt()});
        summary.lastVerifiedAt = std::max(summary.lastVerifiedAt, std::int64_t(query.value(5).toLongLong()));
    }
    return result;
}

std::optional<QList<ClipCoverage>> coverage(CatalogConnection &connection, qint64 rollId, QString *error)
{
    QSqlQuery query(connection.database());
    if (!run(query, QStringLiteral(
            "SELECT cl.path, COUNT(co.id), COUNT(DISTINCT co.drive_id) FROM clips cl "
            "LEFT JOIN copies co ON co.clip_id = cl.id AND co.state = 'verified' WHERE cl.roll_id = ? "
            "GROUP BY cl.id, cl.path ORDER BY cl.path"), {rollId}, error))
        return std::nullopt;
    QList<ClipCoverage> result;
    while (query.next())
        result.append({query.value(0).toString(), query.value(1).toInt(), query.value(2).toInt()});
    return result;
}

} // namespace CatalogQueries
