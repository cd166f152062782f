#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A cue/bin disc image written by a test from known PCM. Every track holds
// its own tone with a little noise, so a byte taken from the wrong place
// shows.
struct DiscTrack {
    int sectors = 75;   // from INDEX 01 to the next track
    bool data = false;  // MODE1/2352 instead of AUDIO
    int pregap = 0;     // sectors of INDEX 00 before INDEX 01 (counted in the previous track)
};

class DiscImage {
public:
    // Writes <dir>/<name>.bin and <dir>/<name>.cue. `hiddenSectors` of audio
    // come before track 1's INDEX 01 (a hidden track in its pregap).
    static DiscImage write(const QString &dir, const QString &name, const QList<DiscTrack> &tracks,
                           int hiddenSectors = 0);

    QString cue;
    QString bin;
    QByteArray data;        // the whole .bin
    QList<int> trackStarts; // INDEX 01 of each track, in sectors; then the end of the disc
    int trackCount() const { return static_cast<int>(trackStarts.size()) - 1; }
    // Bytes from track n's INDEX 01 to the next track's INDEX 01 (1-based).
    QByteArray trackBytes(int n) const;
};

// mm:ss:ff for a sector count.
QString Msf(int sectors);
