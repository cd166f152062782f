#pragma once

#include "cd/disc/discmodel.h"

#include <QString>

struct TDiscReadOptions {
    // The user opened this sheet, so the files it names may lie anywhere.
    // A sheet that was not opened by the user (found on its own) may only
    // name files inside its own folder tree.
    bool openedByUser = true;
};

// The file a sheet's FILE line names, as a path: relative names are taken
// from the sheet's folder. A name written on Windows (backslashes, a drive
// letter) or in another letter case is found in the sheet's folder when
// nothing has its exact name. False with the reason in `error`.
bool ResolveDataFile(const QString &name, const QString &sheet, const TDiscReadOptions &options, QString *path,
                     QString *error);

// Opens the data file at `path` read-only and reads what the image needs
// of it: its size, and for a WAVE file where its PCM lies, which must be
// 16-bit 44.1 kHz stereo. False with the reason in `error`.
bool ProbeDataFile(const QString &path, bool wave, TDiscFile *file, QString *error);
