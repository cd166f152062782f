#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Checks made around one conversion, because the encoder's exit status and
// messages cannot be trusted: it reads any bytes as raw PCM and exits 0, and
// it believes whatever length a header gives.

// What a WAV, AIFF or MP3 file really holds.
struct AudioInputInfo {
    QString error;      // empty when the file can be converted; else why not, for the log
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 frames = 0;  // samples per channel, as a decoder gives them out
    // An MP3's: whether its tag gives the encoder's delay and padding, so
    // that `frames` is the sound's own length; without it `frames` still
    // holds the unrecorded delay and padding. WAV and AIFF lengths are exact.
    bool lengthExact = true;
    int samplesPerFrame = 0; // an MP3's; 0 for WAV and AIFF
    // Why the length could not be measured, when the file may still be
    // converted (an .mp3 that holds no clean MP3 stream): such a source is
    // never deleted, whatever its output holds.
    QString unmeasured;
    // A WAV's or AIFF's chunks the sound needs (format, sound; an AIFC's
    // version), as offset and size with their headers, and how many bytes
    // the file holds besides them (tags, notes, markers, padding).
    struct ChunkSpan {
        qint64 pos = 0;
        qint64 bytes = 0;
    };
    QList<ChunkSpan> soundChunks;
    qint64 otherBytes = 0;
    bool ok() const { return error.isEmpty(); }
    bool measured() const { return ok() && unmeasured.isEmpty(); }
};

// Inspects an input before the encoder runs: a .wav, .aif or .aiff must be a
// readable PCM file of one or two channels with sound data, and its header's
// length must be the length of the sound that is really in the file (a
// recorder's file whose 32-bit size wrapped, or one cut short, is refused
// with both lengths). An .mp3 to decode must exist and not be empty; what it
// holds is learnt from its frames (ScanMp3File). Any other extension is only
// checked like an mp3.
AudioInputInfo CheckInputFile(const QString &path);

// The encoder reads a WAV or AIFF through a library that takes the chunks
// before the sound into a buffer of a few KiB; with more metadata than that it
// loses the sound and encodes the file's bytes as raw samples. Such a source
// is given to it as a plain copy that holds only the chunks the sound needs.
bool NeedsPlainCopy(const AudioInputInfo &info);

// Writes that plain copy of the checked WAV or AIFF `source` to `target`;
// empty on success, else why not.
QString WritePlainCopy(const QString &source, const AudioInputInfo &info, const QString &target);

// A WAV written by the decoder is complete when its RIFF and data chunk sizes
// agree with the file's size; then `frames` is what it holds. `error` says
// why it is not.
AudioInputInfo CheckWavOutput(const QString &path);

// Whether `output` holds exactly the samples of a source of `sourceFrames`
// at `sourceRate` (at its own rate when resampled). Only an MP3 without a
// tag is given the room for the delay and padding it does not record.
bool FramesMatchSource(const AudioInputInfo &output, qint64 sourceFrames, int sourceRate);

// A length in samples as "m:ss.mmm" for messages.
QString FormatSoundLength(qint64 frames, int sampleRate);

// Which file a path named when it was looked at: a file renamed over it, or
// one written in place, has another identity afterwards. A rewrite that keeps
// the size and puts the modification time back (touch -r) still moves the
// status-change time, which no program can set.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity IdentifyFile(const QString &path);

// Why `output` does not hold a source of `sourceFrames` at `sourceRate`
// (FramesMatchSource); empty when it does.
QString CompareWithSource(const AudioInputInfo &output, qint64 sourceFrames, int sourceRate);

// The 44-byte header of a 16-bit PCM WAV file holding `dataBytes` bytes.
QByteArray WavHeader(int channels, int sampleRate, quint32 dataBytes);
