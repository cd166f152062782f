#pragma once

#include <QString>
#include <QtGlobal>

// Checks made around one conversion, because the encoder's exit status and
// messages cannot be trusted: it reads any bytes as raw PCM and exits 0.

// What a WAV or AIFF header says about its sound.
struct AudioInputInfo {
    QString error;      // empty when the file can be converted; else why not, for the log
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 frames = 0;  // samples per channel
    bool ok() const { return error.isEmpty(); }
};

// Inspects an input before the encoder runs: a .wav, .aif or .aiff must be a
// readable PCM file of one or two channels with sound data; an .mp3 to decode
// must exist and not be empty. Any other extension is only checked like an mp3.
AudioInputInfo CheckInputFile(const QString &path);

// A WAV written by the decoder is complete when its RIFF and data chunk sizes
// agree with the file's size. Returns empty when it does, else the reason.
QString CheckWavOutput(const QString &path);

// Whether `decodedFrames` (per channel, at `decodedRate`) holds a source of
// `sourceFrames` at `sourceRate`, allowing for the encoder's delay and padding.
bool FramesMatchSource(qint64 decodedFrames, int decodedRate, qint64 sourceFrames, int sourceRate);
