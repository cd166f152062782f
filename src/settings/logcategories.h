#pragma once

#include <QLoggingCategory>

// The core layer's logging categories, one per area. They carry errors the
// program deliberately keeps from the user: a temporary file that could not
// be removed, a handler that failed, a settings file that cannot be read.
// Warnings go to standard error; debug and info lines only when asked for,
// e.g. QT_LOGGING_RULES="kestrix.*=true".
Q_DECLARE_LOGGING_CATEGORY(lcBatch)
Q_DECLARE_LOGGING_CATEGORY(lcCd)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
