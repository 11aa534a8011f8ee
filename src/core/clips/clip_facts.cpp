#include "core/clips/clip_facts.h"

#include <QSet>

namespace ClipFiles {

namespace {

// Cameras' and recorders' own formats, and the common ones they also write.
const QSet<QByteArray> videoExtensions{"mp4", "mov", "mxf", "mts", "m2ts", "m4v", "avi", "mkv",  "mpg",
                                        "mpeg", "3gp", "webm", "dv", "insv", "lrv", "braw", "crm", "r3d"};
const QSet<QByteArray> audioExtensions{"wav", "bwf", "mp3", "m4a", "aac", "aif", "aiff", "flac", "ogg", "opus"};
const QSet<QByteArray> photoExtensions{"jpg", "jpeg", "heic", "heif", "png", "tif", "tiff", "dng", "cr2",
                                        "cr3", "nef", "arw", "raf", "orf", "rw2", "webp"};

} // namespace

Kind kindOf(const QByteArray &relativePath)
{
    const qsizetype dot = relativePath.lastIndexOf('.');
    if (dot < 0 || dot < relativePath.lastIndexOf('/'))
        return Kind::none;
    const QByteArray extension = relativePath.mid(dot + 1).toLower();
    if (videoExtensions.contains(extension))
        return Kind::video;
    if (audioExtensions.contains(extension))
        return Kind::audio;
    if (photoExtensions.contains(extension))
        return Kind::photo;
    return Kind::none;
}

} // namespace ClipFiles
