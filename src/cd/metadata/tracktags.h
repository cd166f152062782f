#pragma once

#include <QString>

// What a ripped or converted file is tagged with. Empty fields are left out
// of the file.
struct TTrackTags {
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    QString year;  // as given: "1997" or a full date "1997-03-14"
    QString genre;
    int track = 0;      // 0: none
    int trackTotal = 0; // 0: none
    // MusicBrainz identifiers, for players and taggers that look them up.
    QString releaseId;
    QString recordingId;
    QString releaseTrackId;
    QString artistId;
    QString albumArtistId;
    QString discId;

    bool isEmpty() const
    {
        return title.isEmpty() && artist.isEmpty() && album.isEmpty() && albumArtist.isEmpty() && year.isEmpty()
               && genre.isEmpty() && track == 0 && trackTotal == 0 && releaseId.isEmpty() && recordingId.isEmpty()
               && releaseTrackId.isEmpty() && artistId.isEmpty() && albumArtistId.isEmpty() && discId.isEmpty();
    }
    bool operator==(const TTrackTags &) const = default;
};

// The kinds of file tags are written to: ID3v2.4 for MP3, a LIST INFO chunk
// for WAV (and an ID3v2 chunk for AIFF).
enum class TTagFormat { Mp3, Wav, Aiff };

// Writes tags into a file; the platform layer implements it over TagLib.
class ITagWriter {
public:
    virtual ~ITagWriter() = default;
    // Replaces the file's tags with `tags`. False, with the reason in
    // `error`, when the file cannot be read or written.
    virtual bool WriteTags(const QString &fileName, TTagFormat format, const TTrackTags &tags, QString *error) = 0;
};
