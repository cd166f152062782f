#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// Reads the audio sectors of a disc for playback: a drive (through libcdio)
// or a disc image (cue/bin, toc, nrg, through the image drive that rips
// read too), on a handle of its own, so that playing never touches
// the rip session of the extraction library. Open it on the user-interface
// thread; after that one other thread may read from it.
class TCdAudioReader {
public:
    static constexpr int kSectorBytes = 2352;

    ~TCdAudioReader();

    // Opens the drive or image named `source`; null with the reason in
    // `error` when it holds no readable disc.
    static std::unique_ptr<TCdAudioReader> Open(const QString &source, QString *error);

    int TrackCount() const;
    // The sectors [first, end) from the start of track n (counted from 1, as
    // the rows of the track list are) to the start of track `endTrack`; an
    // end track past the last track, or 0, means the end of the disc. False
    // when track n is not on the disc.
    bool Sectors(int track, int endTrack, int32_t *first, int32_t *end) const;
    bool IsAudioTrack(int track) const;
    // Reads `count` sectors of 16-bit little-endian stereo PCM at 44.1 kHz.
    bool Read(int32_t lsn, int count, char *buffer);

private:
    TCdAudioReader();
    struct Impl;
    std::unique_ptr<Impl> d;
};
