#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// What a video, audio or photo file says about itself: shown beside its copy
// in the report, the history and `tovanel-cli --json --records`. Empty texts
// and zeros are facts the file does not state.
struct ClipFacts
{
    QString container;   // "MPEG-4", "QuickTime", "Wave", "JPEG"
    QString videoCodec;  // "AVC", "HEVC", "ProRes"
    int width = 0;
    int height = 0;
    double frameRate = 0.0; // frames per second
    std::int64_t durationMs = 0;
    QString startTimecode; // "01:02:03:04"
    QString audioCodec;
    int audioChannels = 0;
    int sampleRate = 0;
    QString cameraMake;
    QString cameraModel;
    QString reel; // the reel or clip name the file carries

    bool operator==(const ClipFacts &) const = default;
};

namespace ClipFiles {

enum class Kind { none, video, audio, photo };

// What a file is by its extension: only these are read for clip facts.
Kind kindOf(const QByteArray &relativePath);
inline bool isClip(const QByteArray &relativePath) { return kindOf(relativePath) != Kind::none; }

} // namespace ClipFiles
