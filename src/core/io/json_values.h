#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// Lenient readers and small writers shared by the three JSON files.
namespace JsonValues {

// A string unchanged, a number as its decimal digits, true/false as words,
// null as "null"; objects and arrays as their compact JSON text.
QString textForm(const nlohmann::ordered_json &value);

// Text form of `object[key]`, or nullopt when the key is missing or null.
std::optional<QString> optionalText(const nlohmann::ordered_json &object, const char *key);

// An array as the text form of each element; anything else gives an empty list.
QStringList stringList(const nlohmann::ordered_json &value);

// On only for the JSON literal true.
bool isTrue(const nlohmann::ordered_json &object, const char *key);

nlohmann::ordered_json fromStringList(const QStringList &list);

// Parses UTF-8 JSON text; nullopt when it is not valid UTF-8 JSON.
std::optional<nlohmann::ordered_json> parse(const QByteArray &text);

// Compact UTF-8 text (no spaces, non-ASCII kept as itself).
QByteArray compact(const nlohmann::ordered_json &value);

} // namespace JsonValues
