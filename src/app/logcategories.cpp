/*
 * Defines the "kestrix.ui" logging category, with warnings and above enabled by default.
 */
#include "app/logcategories.h"

Q_LOGGING_CATEGORY(lcUi, "kestrix.ui", QtWarningMsg)
