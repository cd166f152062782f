#pragma once

#include <QLoggingCategory>

// The windows' logging category, for errors a window deliberately does not
// show: a file whose length cannot be read, a drive that went away while it
// was chosen. Warnings go to standard error; debug and info lines only when
// asked for, e.g. QT_LOGGING_RULES="kestrix.ui=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)
