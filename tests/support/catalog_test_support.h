#pragma once

// Shared by the catalog tests: a fresh catalog on either backend (a SQLite
// file in a temporary folder, or a new database on the test's own PostgreSQL
// server, started once per test program), and entries of known content.

#include "core/catalog/catalog_connection.h"
#include "core/catalog/catalog_record.h"
#include "support/postgres_server.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace CatalogTest {

// The server shared by the tests of one program: made on first use, gone
// with dropServer() (call it from cleanupTestCase()).
inline std::unique_ptr<TestSupport::PostgresServer> &serverHolder()
{
    static std::unique_ptr<TestSupport::PostgresServer> shared;
    return shared;
}

inline TestSupport::PostgresServer &server()
{
    if (!serverHolder())
        serverHolder() = std::make_unique<TestSupport::PostgresServer>();
    return *serverHolder();
}

inline void dropServer()
{
    serverHolder().reset();
}

// A new, empty catalog of `backend` ("sqlite" or "postgresql"); nullopt
// with `why` when PostgreSQL cannot be had here.
inline std::optional<CatalogLocation> freshCatalog(const QString &backend, const QTemporaryDir &dir, QString *why)
{
    if (backend == QLatin1String("sqlite")) {
        static int count = 0;
        CatalogLocation location;
        location.sqlitePath = dir.filePath(QStringLiteral("catalog-%1.sqlite").arg(++count));
        return location;
    }
    if (!server().isRunning() && (!server().error().isEmpty() || !server().start())) {
        *why = QStringLiteral("no PostgreSQL server for this test: ") + server().error();
        return std::nullopt;
    }
    const QString database = server().createDatabase();
    if (database.isEmpty()) {
        *why = server().error();
        return std::nullopt;
    }
    return server().location(database);
}

inline void addBackendRows(const char *prefix = "")
{
    QTest::addColumn<QString>("backend");
    QTest::newRow(qPrintable(QStringLiteral("%1sqlite").arg(QLatin1String(prefix)))) << QStringLiteral("sqlite");
    QTest::newRow(qPrintable(QStringLiteral("%1postgresql").arg(QLatin1String(prefix)))) << QStringLiteral("postgresql");
}

inline CatalogRoll cardRoll(const QString &label = QStringLiteral("A001"))
{
    return {QStringLiteral("1234-ABCD"), label, QStringLiteral("f1ng3rpr1nt-") + label, QString(), 1734350400000};
}

inline CatalogDrive drive(const QString &label)
{
    return {QStringLiteral("uuid:") + label + QStringLiteral("-uuid"), label + QStringLiteral("-uuid"), label, QString(),
            QStringLiteral("/media/") + label};
}

// A verified copy of `clipPath` (content named by `seed`) on `drive`.
inline CatalogEntry copyEntry(const CatalogRoll &roll, const QByteArray &clipPath, int seed, const CatalogDrive &drive,
                              std::int64_t verifiedAt = 1734350500000, const QString &host = QStringLiteral("station-1"))
{
    CatalogCopy copy;
    copy.roll = roll;
    copy.clipPath = clipPath;
    copy.size = 1000 + seed;
    copy.digests = {{HashAlgorithm::sha256, QByteArray(64, "0123456789abcdef"[seed % 16])},
                    {HashAlgorithm::xxh128, QByteArray(32, "fedcba9876543210"[seed % 16])}};
    copy.drive = drive;
    copy.path = drive.mountPoint + QLatin1Char('/') + roll.volumeLabel + QLatin1Char('/') + QString::fromUtf8(clipPath);
    copy.verifiedAt = verifiedAt;
    copy.host = host;
    return {copy, std::nullopt};
}

// A number the catalog answers to `sql`; -1 when the query fails.
inline qint64 count(CatalogConnection &connection, const QString &sql)
{
    QSqlQuery query(connection.database());
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

} // namespace CatalogTest
