#pragma once

// The disc images the rip benchmarks read: sectors of a tone with a little
// noise, written a second at a time so that the benchmark's own peak memory
// is the rip's and not the generator's, and a cue sheet over them.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace benchimage {

// `sectors` of sound in `bin`; with `trackSectors` > 0 each track of that
// length has a tone of its own, else the whole image is one tone.
inline bool WriteBin(const QString &bin, int sectors, int trackSectors = 0)
{
    QFile f(bin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<char> block(75 * 2352);
    quint32 noise = 1;
    long frame = 0;
    for (int s = 0; s < sectors; s += 75) {
        const double pitch = trackSectors > 0 ? 220.0 * (1 + s / trackSectors) : 440.0;
        for (int i = 0; i < 75 * 588; ++i, ++frame) {
            noise = noise * 1664525u + 1013904223u;
            const double v = std::sin(2 * 3.14159265358979 * pitch * static_cast<double>(frame) / 44100.0);
            qToLittleEndian<qint16>(static_cast<qint16>(9000 * v + (noise >> 26)), block.data() + 4 * i);
            qToLittleEndian<qint16>(static_cast<qint16>(-7000 * v + ((noise >> 10) & 63)), block.data() + 4 * i + 2);
        }
        if (f.write(block.data(), static_cast<qint64>(block.size())) != static_cast<qint64>(block.size()))
            return false;
    }
    return true;
}

// A sheet of `tracks` audio tracks of `trackSectors` each over disc.bin.
inline QByteArray CueSheet(int tracks, int trackSectors)
{
    QByteArray sheet = "FILE \"disc.bin\" BINARY\r\n";
    for (int t = 0; t < tracks; ++t) {
        const int start = t * trackSectors;
        sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:00\r\n")
                     .arg(t + 1, 2, 10, QLatin1Char('0'))
                     .arg(start / 75 / 60, 2, 10, QLatin1Char('0'))
                     .arg(start / 75 % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    }
    return sheet;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace benchimage
