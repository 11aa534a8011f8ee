#pragma once

#include "core/clips/clip_facts.h"

#include <QString>
#include <QStringList>

// Clip facts as people read them in reports and lists.
namespace ClipFactsText {

QString duration(std::int64_t ms);       // "00:01:12.040"
QString frameRate(double framesPerSecond); // "25", "29.97"
QString resolution(const ClipFacts &facts); // "3840×2160"; empty when unknown
QString audio(const ClipFacts &facts);      // "PCM 2 ch 48 kHz"
QString camera(const ClipFacts &facts);     // "Sony ILME-FX6"
// One line: "ProRes 320×240 24 fps · 00:00:02.000 · TC 01:02:03:04 · PCM 2 ch 48 kHz · reel A001".
QString summary(const ClipFacts &facts);

// The CSV columns of the facts, and one file's values for them (empty
// fields for facts the file does not state).
QStringList csvHeader();
QStringList csvFields(const ClipFacts &facts);

} // namespace ClipFactsText
