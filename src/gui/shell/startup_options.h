#pragma once

#include <QStringList>

namespace StartupOptions {
// True when one argument is exactly "--startup" (case-sensitive, whole argument).
bool launchedAtStartup(const QStringList &arguments);
}
