/*
 * Reads values from parsed JSON without throwing over a missing key or an unexpected type, and
 * turns JSON to and from bytes. The readers test the type first and fall back to nullopt, an empty
 * list or false.
 */
#include "core/io/json_values.h"

namespace JsonValues {

QString textForm(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // The replace handler puts a replacement mark where a string holds invalid UTF-8; the default
    // handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<QString> optionalText(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textForm(*it);
}

QStringList stringList(const nlohmann::ordered_json &value)
{
    QStringList list;
    if (!value.is_array())
        return list;
    for (const auto &element : value)
        list.append(textForm(element));
    return list;
}

bool isTrue(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    // The string "true" and the number 1 both count as false.
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

nlohmann::ordered_json fromStringList(const QStringList &list)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &entry : list)
        array.push_back(entry.toStdString());
    return array;
}

std::optional<nlohmann::ordered_json> parse(const QByteArray &text)
{
    // With exceptions switched off, a syntax error comes back as a discarded value, which must not
    // be used as JSON.
    auto value = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray compact(const nlohmann::ordered_json &value)
{
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace JsonValues
