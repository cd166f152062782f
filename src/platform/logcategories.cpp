/*
 * Defines the platform logging category; only warnings and above are shown by default.
 */
#include "platform/logcategories.h"

Q_LOGGING_CATEGORY(lcPlatform, "kestrix.platform", QtWarningMsg)
