#pragma once

#include "cd/metadata/filenaming.h"
#include "cd/metadata/tracktags.h"

#include <QList>
#include <QString>
#include <cstdint>

struct TDiscModel;

// The names of a disc and its tracks, from CD-Text or from MusicBrainz, as
// the ripper page shows and edits them.
struct TTrackInfo {
    QString title;
    QString artist;
    QString recordingId;
    QString releaseTrackId;
    QString artistId;
};

struct TDiscInfo {
    QString album;
    QString albumArtist;
    QString year;
    QString genre;
    QString releaseId;
    QString albumArtistId;
    QString discId;
    // How a user tells releases apart: "Album - Artist (1997, GB, CD, 2 of 2)".
    QString description;
    QList<TTrackInfo> tracks; // track n at n - 1

    bool hasTitles() const;
};

// The disc's table of contents as the ripping component lists it.
struct TDiscToc {
    QList<int32_t> starts; // LSN where each track starts, track 1 first
    QList<bool> audio;
    int32_t leadout = 0;   // the first sector past the disc
};

// The table of contents as MusicBrainz identifies a disc by: the first and
// last track numbers and the sector offsets (with the 150 sectors of the
// lead-in) of the lead-out, then of each track. The data track that ends an
// enhanced CD is left out, and the audio session ends 11400 sectors before
// it, as on the disc. False when the disc has no audio track.
bool MusicBrainzToc(const TDiscToc &toc, int *first, int *last, QList<int> *offsets);

// The CD-Text of a cue sheet or toc file: disc TITLE and PERFORMER are album
// and album artist, REM DATE and GENRE give year and genre, each track's TITLE
// and PERFORMER its names (the disc's performer where a track has none).
TDiscInfo DiscInfoFromCdText(const TDiscModel &disc);

// The tags of track `track` (from 1) of `total`.
TTrackTags TrackTagsFor(const TDiscInfo &info, int track, int total);
// The naming-pattern fields of track `track`.
TNamingFields NamingFieldsFor(const TDiscInfo &info, int track);

// Where tracks 1 to `count` are ripped to: `folder`, the track's path from
// `pattern` and `extension` (".mp3"), names that would collide numbered.
QStringList TrackDestinations(const QString &folder, const QString &pattern, const TDiscInfo &info, int count,
                              const QString &extension);
