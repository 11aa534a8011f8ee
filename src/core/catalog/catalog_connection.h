#pragma once

#include "core/catalog/catalog_dialect.h"
#include "core/catalog/catalog_location.h"

#include <QSqlDatabase>
#include <QString>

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
    const CatalogDialect &dialect() const { return m_dialect; }
    const CatalogLocation &location() const { return m_location; }

private:
    CatalogLocation m_location;
    CatalogDialect m_dialect;
    QString m_name;
    QSqlDatabase m_db;
};
