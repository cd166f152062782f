#pragma once

#include "cd/disc/datafile.h"
#include "cd/disc/discmodel.h"

#include <QString>

// Reads a cue sheet and the data files it names: several FILE lines, each
// BINARY (little-endian), MOTOROLA (big-endian) or WAVE (16-bit 44.1 kHz
// stereo PCM); INDEX 00 to 99, PREGAP and POSTGAP (silence no file holds);
// TITLE, PERFORMER and SONGWRITER of the disc and of each track; REM lines
// (GENRE, DATE, ...), CATALOG and ISRC. Positions in INDEX lines count from
// the start of their FILE, and the files follow one another on the disc.
// False with the reason in `error`, naming the sheet and the line.
bool ReadCueSheet(const QString &path, const TDiscReadOptions &options, TDiscModel *disc, QString *error);
