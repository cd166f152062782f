#pragma once

#include "cd/disc/datafile.h"
#include "cd/disc/discmodel.h"

#include <QString>

// Whether `path` names a disc image by its extension: .cue, .toc or .nrg.
bool IsDiscImagePath(const QString &path);

// Reads the disc image at `path` with the reader its extension names. False
// with a message naming the image (and for a sheet, the line).
bool ReadDiscImage(const QString &path, TDiscModel *disc, QString *error, const TDiscReadOptions &options = {});
