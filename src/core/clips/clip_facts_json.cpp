#include "core/clips/clip_facts_json.h"

#include "core/io/json_values.h"

namespace ClipFactsJson {

namespace {

using Json = nlohmann::ordered_json;

void putText(Json &object, const char *key, const QString &value)
{
    if (!value.isEmpty())
        object[key] = value.toStdString();
}

template <typename Number>
void putNumber(Json &object, const char *key, Number value)
{
    if (value > 0)
        object[key] = value;
}

QString text(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

template <typename Number>
Number number(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<Number>() : Number{};
}

} // namespace

Json toJson(const ClipFacts &facts)
{
    Json object = Json::object();
    putText(object, "container", facts.container);
    putText(object, "videoCodec", facts.videoCodec);
    putNumber(object, "width", facts.width);
    putNumber(object, "height", facts.height);
    putNumber(object, "frameRate", facts.frameRate);
    putNumber(object, "durationMs", facts.durationMs);
    putText(object, "startTimecode", facts.startTimecode);
    putText(object, "audioCodec", facts.audioCodec);
    putNumber(object, "audioChannels", facts.audioChannels);
    putNumber(object, "sampleRate", facts.sampleRate);
    putText(object, "cameraMake", facts.cameraMake);
    putText(object, "cameraModel", facts.cameraModel);
    putText(object, "reel", facts.reel);
    return object;
}

ClipFacts fromJson(const Json &object)
{
    ClipFacts facts;
    if (!object.is_object())
        return facts;
    facts.container = text(object, "container");
    facts.videoCodec = text(object, "videoCodec");
    facts.width = number<int>(object, "width");
    facts.height = number<int>(object, "height");
    facts.frameRate = number<double>(object, "frameRate");
    facts.durationMs = number<std::int64_t>(object, "durationMs");
    facts.startTimecode = text(object, "startTimecode");
    facts.audioCodec = text(object, "audioCodec");
    facts.audioChannels = number<int>(object, "audioChannels");
    facts.sampleRate = number<int>(object, "sampleRate");
    facts.cameraMake = text(object, "cameraMake");
    facts.cameraModel = text(object, "cameraModel");
    facts.reel = text(object, "reel");
    return facts;
}

} // namespace ClipFactsJson
