#pragma once

#include "batch/audiofilecheck.h"

#include <QString>

// Reads an MP3 file's frames with libmpg123, without decoding them, to learn
// what it really holds: its format, which must stay the same from the first
// frame to the last (two MP3s joined, one stereo and one mono or of another
// sample rate, are refused), and its length in samples per channel as the
// encoder's decoder gives them out: less the delay and padding its tag
// records, or without a tag less the decoder's own delay. `error` says why a
// file is no usable MP3; a WAV or AIFF file named .mp3 is no error but its
// length is `unmeasured`.
AudioInputInfo ScanMp3File(const QString &path);

// The check made before an MP3 output counts: it scans cleanly and holds the
// source's samples exactly (FramesMatchSource).
// Returns empty when it does, else the reason for the log.
QString VerifyMp3Output(const QString &mp3Path, qint64 sourceFrames, int sourceRate);
