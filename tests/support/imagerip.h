#pragma once

#include "cd/cdrip.h"
#include "cd/lamecoder.h"
#include "platform/cdparanoia.h"
#include "support/discimage.h"

#include <QTemporaryDir>
#include <memory>

// The rip component over a disc image the fixture writes: the real
// paranoia library reading a generated cue/bin, LAME as its coder.
struct ImageRip {
    QTemporaryDir dir;
    DiscImage image;
    TCdParanoiaLibrary lib;
    TLameCoder coder;
    std::unique_ptr<TCDRIP> rip;
    int drive = -1; // the image's index among the library's drives

    // The image goes into `folder`, or the fixture's own folder when empty.
    explicit ImageRip(const QList<DiscTrack> &tracks, int hidden = 0, const QString &folder = {});
    QString file(const QString &name) const { return dir.filePath(name); }
};
