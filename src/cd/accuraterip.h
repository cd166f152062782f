#pragma once

#include "cd/metadata/discinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The disc identities and database of AccurateRip, where rippers compare
// the checksums of their tracks with everyone else's rips of the same
// pressing, and the freedb disc ID that is part of a disc's name there.

// The public service's base address.
inline constexpr const char *kAccurateRipServer = "http://www.accuraterip.com";

// The freedb (CDDB) disc ID of a disc, counting every track, data tracks
// too, and the disc's real end (past the data track of an enhanced CD).
quint32 FreedbDiscId(const TDiscToc &toc);

// A disc's name in the database: its audio track count and two sums of
// where the audio tracks start and the disc ends, and the freedb ID. Data
// tracks are left out of the count and the sums (a mixed-mode disc's first
// track), but the disc's end stays the real one (an enhanced CD ends after
// its data track).
struct TAccurateRipDiscId {
    int audioTracks = 0;
    quint32 id1 = 0;
    quint32 id2 = 0;
    quint32 freedb = 0;

    // "010-00164419-00b9f6e2-9e11600b"
    QString Name() const;
    // Where the disc's database file lies below the service's base address:
    // "/accuraterip/9/1/4/dBAR-010-00164419-00b9f6e2-9e11600b.bin".
    QString Path() const;
};
// False when the disc has no audio track.
bool AccurateRipDiscId(const TDiscToc &toc, TAccurateRipDiscId *id);
// The URL of the disc's database file at `server` ("http://www.accuraterip.com").
QString AccurateRipUrl(const QString &server, const TAccurateRipDiscId &id);

// The checksums the database holds for one pressing of the disc: for each
// audio track the checksum submitted (v1 or v2) and how many rips agreed.
struct TAccurateRipPressing {
    quint32 id1 = 0;
    quint32 id2 = 0;
    quint32 freedb = 0;
    struct Track {
        int confidence = 0;
        quint32 checksum = 0;
    };
    QList<Track> tracks;
};

// The most pressings of one disc the database is taken to hold; a file
// with more is no answer this program takes.
inline constexpr int kAccurateRipMaxPressings = 1000;
// The largest database file of a disc with `audioTracks` audio tracks: a
// record per pressing, each a header and a record per track.
qint64 AccurateRipFileLimit(int audioTracks);

// Reads a database file (dBAR): one record per pressing. False with the
// reason when it is cut short or malformed.
bool ParseAccurateRipFile(const QByteArray &data, QList<TAccurateRipPressing> *pressings, QString *error);

// What the database says of one ripped track.
struct TAccurateRipVerdict {
    enum class Status { NotChecked, Accurate, Mismatch, NotInDatabase };
    Status status = Status::NotChecked;
    int confidence = 0; // of the pressing that matched
    int version = 0;    // 1 or 2: which checksum matched

    // "Accurate (confidence 4)", "Mismatch", "Not in database", "Not checked".
    QString Text() const;
};

// Compares audio track `track` (counted from 1 among the audio tracks) with
// the pressings of its disc.
TAccurateRipVerdict VerifyAccurateRip(const QList<TAccurateRipPressing> &pressings, const TAccurateRipDiscId &id,
                                      int track, quint32 v1, quint32 v2);
