#pragma once

#include "cd/disc/discmodel.h"

#include <QString>

// Reads a Nero image: the sectors first, then a chain of chunks, then a
// footer that points at the chain ("NER5" with a 64-bit offset, or the older
// "NERO" with a 32-bit one). The chunks read are CUEX/CUES (where each index
// lies), DAOX/DAOI (where each track's sectors lie in the file, disc-at-once),
// ETN2/ETNF (the sectors of each track, track-at-once: the tracks follow one
// another), SINF (tracks per session) and END!;
// others are skipped. Every offset, size and count is checked against the
// file before it is used. Audio is little-endian, as on the disc. Fills the
// empty `disc`; false with the reason in `error`.
bool ReadNrgImage(const QString &path, TDiscModel *disc, QString *error);
