#pragma once

#include "cd/disc/datafile.h"
#include "cd/disc/discmodel.h"

#include <QString>

// Reads the text of a toc file as cdrdao writes it: TRACK blocks of FILE/AUDIOFILE (raw
// audio in cdrdao's big-endian byte order unless SWAP follows the name;
// little-endian PCM from names ending in ".wav"), DATAFILE, SILENCE, ZERO,
// PREGAP, START, END and INDEX, "#offset" byte offsets, lengths in samples,
// bytes or mm:ss:ff, and CD_TEXT blocks (TITLE, PERFORMER, SONGWRITER of
// language 0). A source that ends inside a sector may only end its track.
// `path` is where the sheet lies, for messages and to find its files. Fills
// the empty `disc`; false with the reason in `error`, naming the sheet and
// the line.
bool ParseTocFile(const QString &path, const QString &text, const TDiscReadOptions &options, TDiscModel *disc,
                  QString *error);
