#include "gui/shell/startup_options.h"

namespace StartupOptions {
bool launchedAtStartup(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--startup"), Qt::CaseSensitive);
}
}
