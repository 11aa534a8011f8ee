#include "core/clips/media_info_fields.h"

#include <MediaInfo/MediaInfo.h>

#include <QStringList>

#include <cmath>

using namespace MediaInfoLib;

namespace {

QString field(MediaInfo &info, stream_t kind, const char *name, std::size_t stream = 0)
{
    return QString::fromStdWString(info.Get(kind, stream, QString::fromLatin1(name).toStdWString())).trimmed();
}

// The first of `names` the stream states.
QString firstField(MediaInfo &info, stream_t kind, std::initializer_list<const char *> names, std::size_t stream = 0)
{
    for (const char *name : names) {
        const QString value = field(info, kind, name, stream);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

int integer(const QString &text)
{
    // "2 / 2" (channels of several layouts) or "48000 / 44100": the first counts.
    return text.section(QLatin1Char('/'), 0, 0).trimmed().toInt();
}

QString timecodeOf(MediaInfo &info)
{
    // A time code track (QuickTime, MXF) says it best; some files carry it in
    // the video stream or the container instead.
    const std::size_t others = info.Count_Get(Stream_Other);
    for (std::size_t i = 0; i < others; ++i) {
        const QString first = field(info, Stream_Other, "TimeCode_FirstFrame", i);
        if (!first.isEmpty())
            return first;
    }
    const QString video = field(info, Stream_Video, "TimeCode_FirstFrame");
    return video.isEmpty() ? field(info, Stream_General, "TimeCode_FirstFrame") : video;
}

QString reelOf(MediaInfo &info)
{
    const QString general = firstField(info, Stream_General, {"ReelName", "reel_name", "Reel"});
    if (!general.isEmpty())
        return general;
    // QuickTime names the reel as the time code track's name.
    const std::size_t others = info.Count_Get(Stream_Other);
    for (std::size_t i = 0; i < others; ++i) {
        if (!field(info, Stream_Other, "TimeCode_FirstFrame", i).isEmpty()) {
            const QString title = field(info, Stream_Other, "Title", i);
            if (!title.isEmpty())
                return title;
        }
    }
    return {};
}

} // namespace

namespace MediaInfoFields {

std::optional<ClipFacts> factsOf(MediaInfo &info)
{
    const QString format = field(info, Stream_General, "Format");
    if (format.isEmpty())
        return std::nullopt;
    ClipFacts facts;
    const QString profile = field(info, Stream_General, "Format_Profile");
    facts.container = profile == QLatin1String("QuickTime") ? profile : format;
    facts.durationMs = std::llround(field(info, Stream_General, "Duration").toDouble());
    if (info.Count_Get(Stream_Video) > 0) {
        facts.videoCodec = field(info, Stream_Video, "Format");
        facts.width = integer(field(info, Stream_Video, "Width"));
        facts.height = integer(field(info, Stream_Video, "Height"));
        facts.frameRate = field(info, Stream_Video, "FrameRate").toDouble();
        if (facts.durationMs == 0)
            facts.durationMs = std::llround(field(info, Stream_Video, "Duration").toDouble());
    } else if (info.Count_Get(Stream_Image) > 0) {
        facts.width = integer(field(info, Stream_Image, "Width"));
        facts.height = integer(field(info, Stream_Image, "Height"));
    }
    if (info.Count_Get(Stream_Audio) > 0) {
        facts.audioCodec = field(info, Stream_Audio, "Format");
        facts.audioChannels = integer(field(info, Stream_Audio, "Channel(s)"));
        facts.sampleRate = integer(field(info, Stream_Audio, "SamplingRate"));
    }
    facts.startTimecode = timecodeOf(info);
    facts.cameraMake = firstField(info, Stream_General, {"Encoded_Hardware_CompanyName", "Make", "make",
                                                         "com.apple.quicktime.make"});
    facts.cameraModel = firstField(info, Stream_General, {"Encoded_Hardware_Name", "Encoded_Hardware_Model", "Model",
                                                          "model", "com.apple.quicktime.model"});
    facts.reel = reelOf(info);
    return facts;
}

} // namespace MediaInfoFields
