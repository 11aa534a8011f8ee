#pragma once

#include "console.h"
#include "core/catalog/catalog_connection.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>

// What the catalog commands share: opening the catalog this data folder
// uses, and how drives, times and lines are printed.
namespace CatalogOutput {

using Json = nlohmann::ordered_json;

using Console::print;
// Prints "tovanel-cli: MESSAGE" on standard error; ExitCode::failed.
int fail(const QString &message);

// The catalog, opened; null after printing why not. Records an earlier run
// had to queue are sent first, so that the answer has them.
std::unique_ptr<CatalogConnection> openCatalog();

// "2025-12-16 14:05", or "never" for 0.
QString shownTime(std::int64_t ms);
// The time in ISO 8601 (UTC), or null for 0.
Json jsonTime(std::int64_t ms);
// One JSON object as a line.
QByteArray line(const Json &object);

} // namespace CatalogOutput
