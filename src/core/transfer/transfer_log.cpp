/*
 * Defines both logging categories; the plan one starts at warning level.
 */
#include "core/transfer/transfer_log.h"

Q_LOGGING_CATEGORY(lcTransfer, "tovanel.transfer")
Q_LOGGING_CATEGORY(lcPlan, "tovanel.plan", QtWarningMsg)
