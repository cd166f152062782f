#pragma once

#include "cd/metadata/discinfo.h"

#include <QString>

// The CD-Text of the disc in drive `source`, or of the disc image at
// `source` (its cue sheet's or toc file's text). Empty names when the disc
// has none or cannot be read.
TDiscInfo ReadDiscText(const QString &source, bool image);
