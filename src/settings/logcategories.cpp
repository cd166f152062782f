/*
 * Warnings and above are shown by default in each category.
 */
#include "settings/logcategories.h"

Q_LOGGING_CATEGORY(lcBatch, "kestrix.batch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCd, "kestrix.cd", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "kestrix.settings", QtWarningMsg)
