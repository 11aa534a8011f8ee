#pragma once

#include <QLoggingCategory>

// Diagnostics of transfer runs ("tovanel.transfer"); QT_LOGGING_RULES tunes them.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
