#include "core/catalog/catalog_connection.h"

#include "core/catalog/catalog_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tovanel-catalog-%1").arg(next.fetch_add(1));
}

// How long a PostgreSQL connection is tried before the catalog counts as
// unreachable (and records wait in the local queue).
constexpr int connectTimeoutSeconds = 3;

} // namespace

CatalogConnection::CatalogConnection(const CatalogLocation &location)
    : m_location(location)
    , m_dialect{location.kind == CatalogLocation::Kind::postgresql}
    , m_name(uniqueConnectionName())
{
    m_db = QSqlDatabase::addDatabase(m_dialect.postgresql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_name);
    if (m_dialect.postgresql) {
        m_db.setHostName(location.host);
        m_db.setPort(location.port);
        m_db.setUserName(location.user);
        m_db.setPassword(location.password);
        m_db.setDatabaseName(location.database);
        m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds));
    } else {
        m_db.setDatabaseName(location.sqlitePath);
        // Another process (the app and tovanel-cli) may be writing: wait for it.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
}

CatalogConnection::~CatalogConnection()
{
    m_prepared.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString CatalogConnection::open(int upTo)
{
    if (m_location.kind == CatalogLocation::Kind::off)
        return QStringLiteral("the catalog is off (TOVANEL_CATALOG=off)");
    if (!m_db.isValid())
        return QStringLiteral("the catalog %1 cannot be opened: Qt has no %2 driver")
            .arg(m_location.display(), m_dialect.postgresql ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    if (!m_dialect.postgresql && !QDir().mkpath(QFileInfo(m_location.sqlitePath).path()))
        return QStringLiteral("the catalog %1 cannot be created: its folder cannot be made").arg(m_location.display());
    if (!m_db.open())
        return QStringLiteral("the catalog %1 cannot be opened: %2").arg(m_location.display(), m_db.lastError().text());
    // "relation already exists, skipping" and the like are no news.
    if (m_dialect.postgresql)
        QSqlQuery(m_db).exec(QStringLiteral("SET client_min_messages TO WARNING"));
    // SQLite: a write-ahead log, flushed at its checkpoints rather than at
    // every batch; a crash loses no more than the last batches, never the file.
    if (!m_dialect.postgresql) {
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // The pages of a large catalog's indexes stay in memory between
        // batches, and a statement's scratch space is no file of its own.
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size=-32768"));
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        // The log is moved into the file after (nearly) every batch, on the
        // writer's thread while the copy goes on, rather than a thousand
        // pages at a time: what is left for the close, which a command
        // line's copy waits for, stays small.
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA wal_autocheckpoint=100"));
    }
    const QString problem = CatalogSchema::migrate(m_db, m_dialect, upTo < 0 ? CatalogSchema::latestVersion() : upTo);
    if (!problem.isEmpty()) {
        m_db.close();
        return QStringLiteral("the catalog %1: %2").arg(m_location.display(), problem);
    }
    return {};
}

void CatalogConnection::close()
{
    m_prepared.clear();
    m_db.close();
}

QSqlQuery *CatalogConnection::prepared(const QString &sql, QString *error)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return &it->second;
    QSqlQuery query(m_db);
    if (!query.prepare(m_dialect.apply(sql))) {
        *error = query.lastError().text();
        return nullptr;
    }
    return &m_prepared.emplace(sql, std::move(query)).first->second;
}

void CatalogConnection::forgetPrepared()
{
    m_prepared.clear();
}

bool CatalogConnection::isOpen() const
{
    return m_db.isOpen();
}
