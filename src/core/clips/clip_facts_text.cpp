#include "core/clips/clip_facts_text.h"

#include <QRegularExpression>

namespace ClipFactsText {

namespace {

QString numberOrEmpty(std::int64_t value)
{
    return value > 0 ? QString::number(value) : QString();
}

} // namespace

QString duration(std::int64_t ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString frameRate(double framesPerSecond)
{
    return framesPerSecond > 0 ? QString::number(framesPerSecond, 'f', 3).remove(QRegularExpression("\\.?0+$"))
                               : QString();
}

QString resolution(const ClipFacts &facts)
{
    return facts.width > 0 && facts.height > 0 ? QStringLiteral("%1×%2").arg(facts.width).arg(facts.height) : QString();
}

QString audio(const ClipFacts &facts)
{
    if (facts.audioCodec.isEmpty())
        return {};
    QString text = facts.audioCodec;
    if (facts.audioChannels > 0)
        text += QStringLiteral(" %1 ch").arg(facts.audioChannels);
    if (facts.sampleRate > 0)
        text += QStringLiteral(" %1 kHz").arg(QString::number(facts.sampleRate / 1000.0, 'g', 4));
    return text;
}

QString camera(const ClipFacts &facts)
{
    return QStringList{facts.cameraMake, facts.cameraModel}.join(QLatin1Char(' ')).trimmed();
}

QString summary(const ClipFacts &facts)
{
    QStringList picture{facts.videoCodec.isEmpty() ? facts.container : facts.videoCodec, resolution(facts)};
    if (facts.frameRate > 0)
        picture.append(frameRate(facts.frameRate) + QStringLiteral(" fps"));
    picture.removeAll(QString());
    QStringList parts{picture.join(QLatin1Char(' '))};
    if (facts.durationMs > 0)
        parts.append(duration(facts.durationMs));
    if (!facts.startTimecode.isEmpty())
        parts.append(QStringLiteral("TC ") + facts.startTimecode);
    parts.append(audio(facts));
    parts.append(camera(facts));
    if (!facts.reel.isEmpty())
        parts.append(QStringLiteral("reel ") + facts.reel);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QStringList csvHeader()
{
    return {"container", "videoCodec", "width", "height", "frameRate", "duration", "startTimecode", "audioCodec",
            "audioChannels", "sampleRate", "cameraMake", "cameraModel", "reel"};
}

QStringList csvFields(const ClipFacts &facts)
{
    return {facts.container,
            facts.videoCodec,
            numberOrEmpty(facts.width),
            numberOrEmpty(facts.height),
            frameRate(facts.frameRate),
            facts.durationMs > 0 ? duration(facts.durationMs) : QString(),
            facts.startTimecode,
            facts.audioCodec,
            numberOrEmpty(facts.audioChannels),
            numberOrEmpty(facts.sampleRate),
            facts.cameraMake,
            facts.cameraModel,
            facts.reel};
}

} // namespace ClipFactsText
