#pragma once

#include "cd/metadata/discinfo.h"

#include <QString>

// The MusicBrainz disc ID of a table of contents, computed by libdiscid,
// with the table as the web service takes it ("1 12 267257 150 22767 ...").
// False, with the reason in `error`, when the disc has no audio track or
// the library is missing.
bool ComputeDiscId(const TDiscToc &toc, QString *id, QString *tocString, QString *error);
