#pragma once

#include <QLoggingCategory>

// Diagnostics of transfer runs ("tovanel.transfer"); QT_LOGGING_RULES tunes them.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
// Why each file is copied, renamed, kept aside, resumed or found already
// there ("tovanel.plan", debug level; `tovanel-cli copy --verbose` turns it on).
Q_DECLARE_LOGGING_CATEGORY(lcPlan)
