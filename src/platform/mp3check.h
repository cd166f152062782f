#pragma once

#include <QString>
#include <QtGlobal>

// Decodes an MP3 file completely with libmpg123 to learn what it really holds.
struct Mp3DecodeInfo {
    QString error;       // empty when the whole file decoded
    int channels = 0;
    int sampleRate = 0;
    qint64 frames = 0;   // decoded samples per channel
    bool ok() const { return error.isEmpty(); }
};
Mp3DecodeInfo DecodeMp3File(const QString &path);

// The check made before a source may be deleted: the MP3 decodes and holds
// the source's number of samples within the encoder's delay and padding.
// Returns empty when it does, else the reason for the log.
QString VerifyMp3Output(const QString &mp3Path, qint64 sourceFrames, int sourceRate);
