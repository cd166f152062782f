#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A disc image written by a test from known PCM. Every track holds its own
// tone with a little noise, so a byte taken from the wrong place shows.
struct DiscTrack {
    int sectors = 75;   // from INDEX 01 to the next track
    bool data = false;  // MODE1/2352 instead of AUDIO
    int pregap = 0;     // sectors of INDEX 00 before INDEX 01 (counted in the previous track)
};

// How an image keeps the disc. Whatever the form, reading the image must
// give DiscImage::data.
enum class DiscForm {
    Cue,            // <name>.cue over one little-endian <name>.bin
    CueOtherBin,    // the cue names "other data.bin", not <name>.bin
    CueFilePerTrack, // one bin per track; a pregap ends the file before (INDEX 00 there)
    CueWave,        // the same with WAVE files (a LIST chunk before the data)
    CueMotorola,    // one big-endian bin, FILE ... MOTOROLA
    CuePregap,      // pregaps as PREGAP lines: silence that no file holds
    Toc,            // cdrdao's toc over a big-endian bin; START for pregaps
    Nrg,            // Nero image with a NER5 footer: CUEX, DAOX, SINF, MTYP, END!
    NrgOld,         // the older NERO footer: CUES, DAOI, SINF, END!
    NrgTrackAtOnce, // NER5 with ETN2 instead of cue and DAO chunks (no pregaps, no hidden sectors)
};

class DiscImage {
public:
    // Writes the image into `dir`. `hiddenSectors` of audio come before
    // track 1's INDEX 01 (a hidden track in its pregap).
    static DiscImage write(const QString &dir, const QString &name, const QList<DiscTrack> &tracks,
                           int hiddenSectors = 0, DiscForm form = DiscForm::Cue);

    QString sheet;          // the file to open: .cue, .toc or .nrg
    QString cue;            // the sheet when it is a cue sheet
    QString bin;            // the data file when there is one
    QStringList files;      // every data file written
    QByteArray data;        // the disc's sectors from 0 to its end, as a drive delivers them
    QList<int> trackStarts; // INDEX 01 of each track, in sectors; then the end of the disc
    QList<int> pregapStarts; // INDEX 00 of each track (its INDEX 01 when it has no pregap)
    int trackCount() const { return static_cast<int>(trackStarts.size()) - 1; }
    // Bytes from track n's INDEX 01 to the next track's INDEX 01 (1-based).
    QByteArray trackBytes(int n) const;
};

// mm:ss:ff for a sector count.
QString Msf(int sectors);

// The sound of a WAV file: its data chunk's bytes, wherever the chunk lies
// and whatever chunks (tags) come after it. Empty when `wav` is no WAV file
// of 16-bit stereo PCM at 44.1 kHz.
QByteArray WavData(const QByteArray &wav);
