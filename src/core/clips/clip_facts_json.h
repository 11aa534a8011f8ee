#pragma once

#include "core/clips/clip_facts.h"

#include <nlohmann/json.hpp>

// Clip facts as one JSON object; only the facts the file states are written:
//   {"container":"QuickTime","videoCodec":"ProRes","width":3840,"height":2160,"frameRate":25.0,
//    "durationMs":12040,"startTimecode":"01:02:03:04","audioCodec":"PCM","audioChannels":2,
//    "sampleRate":48000,"cameraMake":"Sony","cameraModel":"ILME-FX6","reel":"A001"}
namespace ClipFactsJson {

nlohmann::ordered_json toJson(const ClipFacts &facts);
ClipFacts fromJson(const nlohmann::ordered_json &object);

} // namespace ClipFactsJson
