#pragma once

#include "core/catalog/catalog_dialect.h"
#include "core/catalog/catalog_location.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <map>

// One connection to the catalog, for the thread that makes it (Qt SQL's rule):
// opened, then brought to the latest schema. Closed and forgotten by the
// destructor.
class CatalogConnection
{
public:
    explicit CatalogConnection(const CatalogLocation &location);
    ~CatalogConnection();
    CatalogConnection(const CatalogConnection &) = delete;
    CatalogConnection &operator=(const CatalogConnection &) = delete;

    // Opens and migrates; the error names the catalog. `upTo` is for tests
    // that make a database of an older version.
    QString open(int upTo = -1);
    void close();
    bool isOpen() const;

    QSqlDatabase &database() { return m_db; }
    // `sql` prepared once for as long as the connection is open (parsing a
    // statement of a few hundred rows costs more than running it); nullptr
    // and `error` when it cannot be prepared.
    QSqlQuery *prepared(const QString &sql, QString *error);
    // Forgets the prepared statements (after a failed write, say).
    void forgetPrepared();
    const CatalogDialect &dialect() const { return m_dialect; }
    const CatalogLocation &location() const { return m_location; }

private:
    CatalogLocation m_location;
    CatalogDialect m_dialect;
    QString m_name;
    QSqlDatabase m_db;
    std::map<QString, QSqlQuery> m_prepared; // dropped before m_db closes
};
