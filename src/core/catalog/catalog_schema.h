#pragma once

#include "core/catalog/catalog_dialect.h"

#include <QSqlDatabase>
#include <QString>

// The catalog's tables, built by numbered steps. Each step is a small SQL
// script applied in one transaction together with the new number in
// "schema_version"; a database of an older version takes the steps it lacks,
// one after another, keeping its records. SQLite and PostgreSQL take the same
// steps (their differences live in CatalogDialect).
namespace CatalogSchema {

int latestVersion();
// The version the database has; 0 for an empty one, -1 when it cannot be read.
int version(QSqlDatabase &db);
// Applies the missing steps up to `upTo`; the error (naming the step), or
// empty once the database has that version (a newer one is left as it is).
QString migrate(QSqlDatabase &db, const CatalogDialect &dialect, int upTo = latestVersion());

} // namespace CatalogSchema
