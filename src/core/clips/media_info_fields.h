#pragma once

#include "core/clips/clip_facts.h"

#include <optional>

namespace MediaInfoLib {
class MediaInfo;
}

// The facts a clip states, taken from what MediaInfo found in it.
namespace MediaInfoFields {

// nullopt when MediaInfo did not recognise the file.
std::optional<ClipFacts> factsOf(MediaInfoLib::MediaInfo &info);

} // namespace MediaInfoFields
