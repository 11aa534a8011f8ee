#pragma once

#include <QByteArray>

#include <cstdio>

namespace Console {

// Writes `bytes` to `stream` as they are and flushes it: a line a script
// reads as it comes, or the live progress line.
void print(FILE *stream, const QByteArray &bytes);

} // namespace Console
