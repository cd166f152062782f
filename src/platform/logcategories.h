#pragma once

#include <QLoggingCategory>

// The platform layer's logging category, for what it deliberately keeps from
// the user: a system library, module or service that is missing, a request
// the system refused. Warnings go to standard error; debug and info lines
// only when asked for, e.g. QT_LOGGING_RULES="kestrix.platform=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
