#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

// A disc image as its sheet describes it: where each track lies on the disc
// and which bytes of which file each run of sectors is read from. The cue,
// toc and nrg readers build it; TImageDrive reads sectors through it. Sector
// numbers are LSNs: sector 0 is the first sector the image holds.

// One raw audio sector: 588 frames of 16-bit stereo at 44.1 kHz.
constexpr int kDiscSectorBytes = 2352;
constexpr int kDiscMaxTracks = 99;
// The longest time an MSF address can name (99:59:74 and one): nothing in an
// image may lie past it.
constexpr int32_t kDiscMaxSectors = 100 * 60 * 75;

struct TCdText {
    QString title;
    QString performer;
    QString songwriter;
};

// A file the image reads sectors from, opened read-only.
struct TDiscFile {
    QString path;          // absolute
    qint64 dataOffset = 0; // where its sector data begins (past a WAVE header)
    qint64 dataBytes = 0;  // bytes of sector data it held when the sheet was read
    bool wave = false;
};

// A run of sectors read from one place, or silence that no file holds.
struct TSectorRun {
    int32_t first = 0;   // LSN of the first sector
    int32_t count = 0;
    int file = -1;       // index into TDiscModel::files; -1 for silence
    qint64 offset = 0;   // byte offset of the first sector in the file
    int sectorBytes = kDiscSectorBytes; // bytes one sector takes in the file (2048 to 2448)
    // Bytes of the file the run covers; a last sector the file holds only in
    // part is completed with zeros (a track whose length is not whole sectors).
    qint64 bytes = 0;
    bool swap = false;   // 16-bit samples stored big-endian
};

struct TDiscTrack {
    int number = 0;
    bool audio = true;
    QString mode;             // as the sheet names it: "AUDIO", "MODE1/2352", ...
    int32_t index00 = 0;      // first sector of the pregap; index01 when there is none
    int32_t index01 = 0;      // where the track starts
    int32_t length = 0;       // sectors to the next track's index01, or to the end of the disc
    QList<int32_t> indexes;   // INDEX 02 and later
    QString isrc;
    TCdText text;
    QMap<QString, QString> rem; // REM lines inside the track, by upper-case key
    int line = 0;             // where the sheet declares it (0 for nrg)
};

struct TDiscModel {
    QString sheet;              // the image file that was opened
    QList<TDiscFile> files;
    QList<TSectorRun> runs;     // in disc order, contiguous from sector 0 to the leadout
    QList<TDiscTrack> tracks;
    int32_t leadout = 0;        // the first sector past the disc
    QString catalog;
    TCdText text;
    QMap<QString, QString> rem; // REM GENRE, REM DATE, ... of the disc, by upper-case key
};
