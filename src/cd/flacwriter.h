#pragma once

#include "cd/metadata/tracktags.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class PartFile;

// FLAC output of rips: the track's 16-bit PCM, losslessly compressed, with
// the track's names as Vorbis comments. The core reaches the codec only
// through IFlacEncoder; the platform layer implements it over libFLAC
// (platform/flacenc.h).

// What one FLAC stream holds and how hard it is compressed.
struct TFlacStreamFormat {
    int channels = 2;
    int sampleRate = 44100;
    int level = 5;          // 0 (fastest) to 8 (smallest)
    qint64 totalFrames = 0; // the length expected, for the seek table; 0 when not known
};

// Encodes one stream at a time.
class IFlacEncoder {
public:
    // Puts `bytes` bytes at `offset` of the file: the stream comes in order,
    // then, once it is complete, its header again with the final length and
    // the sound's MD5. False when the file did not take them all.
    using TWrite = std::function<bool(qint64 offset, const uint8_t *data, size_t bytes)>;

    virtual ~IFlacEncoder() = default;
    // Starts a stream of 16-bit samples carrying `comments` ("NAME=value",
    // UTF-8) in its Vorbis comment block. Empty when it started, else why not.
    virtual QString Begin(const TFlacStreamFormat &format, const QList<QByteArray> &comments, TWrite write) = 0;
    // Encodes `frames` frames of interleaved samples. False when the encoder
    // or a write failed.
    virtual bool Encode(const int32_t *samples, uint32_t frames) = 0;
    // Encodes what is left and rewrites the header. Empty when the whole
    // file is written, else why not.
    virtual QString End() = 0;
    // Drops the stream begun, writing nothing more; nothing when none is.
    virtual void Abort() = 0;
};

// The Vorbis comments of a track: TITLE, ARTIST, ALBUM, ALBUMARTIST,
// TRACKNUMBER, TRACKTOTAL, DATE, GENRE and the MusicBrainz identifiers
// under the names players and taggers read, each only when known.
QList<QByteArray> FlacComments(const TTrackTags &tags);

// Writes a FLAC file into a PartFile from 16-bit little-endian PCM in
// pieces of any size, as a rip delivers it. Errors are raised as
// ECDRIPError: "Write error" when the file took less than it was given.
class TFlacWriter {
public:
    explicit TFlacWriter(IFlacEncoder &encoder) : m_encoder(encoder) {}
    // A stream begun and not ended is dropped.
    ~TFlacWriter();
    TFlacWriter(const TFlacWriter &) = delete;
    TFlacWriter &operator=(const TFlacWriter &) = delete;

    void Begin(const TFlacStreamFormat &format, const TTrackTags &tags, PartFile &out);
    void Add(const uint8_t *data, size_t bytes);
    // Ends the stream; the file is then complete.
    void End();

private:
    void encode(const uint8_t *data, size_t frames);
    [[noreturn]] void fail(const QString &why);

    IFlacEncoder &m_encoder;
    PartFile *m_out = nullptr;
    bool m_open = false;
    bool m_writeFailed = false;
    int m_channels = 2;
    qint64 m_size = 0; // bytes in the file so far
    std::vector<uint8_t> m_partial; // the start of a frame that a piece cut
    std::vector<int32_t> m_samples;
};
