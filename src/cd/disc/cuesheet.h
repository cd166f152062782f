#pragma once

#include "cd/disc/datafile.h"
#include "cd/disc/discmodel.h"

#include <QString>

// Reads the text of a cue sheet and the data files it names: several FILE lines, each
// BINARY (little-endian), MOTOROLA (big-endian) or WAVE (16-bit 44.1 kHz
// stereo PCM); INDEX 00 to 99, PREGAP and POSTGAP (silence no file holds);
// TITLE, PERFORMER and SONGWRITER of the disc and of each track; REM lines
// (GENRE, DATE, ...), CATALOG and ISRC. Positions in INDEX lines count from
// the start of their FILE, and the files follow one another on the disc.
// `path` is where the sheet lies, for messages and to find its files. Fills
// the empty `disc`; false with the reason in `error`, naming the sheet and
// the line.
bool ParseCueSheet(const QString &path, const QString &text, const TDiscReadOptions &options, TDiscModel *disc,
                   QString *error);
