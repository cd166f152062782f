#pragma once

#include "batch/batchchecks.h"

#include <QList>
#include <QStringList>
#include <functional>

// The files a run of named files and folders works on, and only those: a
// start that names them converts exactly what it names, not the list.
struct NamedFiles {
    QList<BatchFile> files;      // in the order named; a folder's depth first, names in order
    QList<SkippedFile> refused;  // a named file the program does not convert, with why
};

// Collects the files behind `paths` (absolute or from the current folder):
// a named file as it is, a named folder's files of the accepted `types`
// (see IsInputFileType), each with that folder as its base, so that a run
// that keeps the tree can put it in its place. A file reached twice is taken
// once. A named file of another type, one that is not there (or a link to
// nothing), a pipe or a device, a folder without a file of the accepted
// types, and a file whose name is not valid text are refused, named. `stop` is asked between
// files (another thread may answer); true ends the collection there.
NamedFiles CollectNamedFiles(const QStringList &paths, const QStringList &types,
                             const std::function<bool()> &stop = {});
