#include "discimage.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>

namespace {
constexpr int kSectorBytes = 2352;
}

QString Msf(int sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 75 / 60, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

QByteArray DiscImage::trackBytes(int n) const
{
    const int start = trackStarts.at(n - 1);
    const int end = trackStarts.at(n);
    return data.mid(static_cast<qsizetype>(start) * kSectorBytes, static_cast<qsizetype>(end - start) * kSectorBytes);
}

DiscImage DiscImage::write(const QString &dir, const QString &name, const QList<DiscTrack> &tracks,
                           int hiddenSectors)
{
    DiscImage image;
    image.bin = QDir(dir).filePath(name + QStringLiteral(".bin"));
    image.cue = QDir(dir).filePath(name + QStringLiteral(".cue"));

    // Layout: hidden audio, then per track its sectors; a track's pregap is
    // the last `pregap` sectors before its INDEX 01.
    int total = hiddenSectors;
    for (const DiscTrack &t : tracks) {
        image.trackStarts.append(total);
        total += t.sectors;
    }
    image.trackStarts.append(total);
    image.data.resize(static_cast<qsizetype>(total) * kSectorBytes);

    quint32 noise = 12345;
    auto fill = [&](int from, int count, double freq) {
        char *p = image.data.data() + static_cast<qsizetype>(from) * kSectorBytes;
        const int frames = count * 588;
        for (int i = 0; i < frames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double s = std::sin(2 * 3.14159265358979 * freq * (from * 588 + i) / 44100.0);
            const auto l = static_cast<qint16>(12000 * s + static_cast<int>(noise >> 24) - 128);
            const auto r = static_cast<qint16>(-9000 * s + static_cast<int>((noise >> 16) & 0xff) - 128);
            qToLittleEndian<qint16>(l, p + 4 * i);
            qToLittleEndian<qint16>(r, p + 4 * i + 2);
        }
    };
    fill(0, hiddenSectors, 330);
    QString cue = QStringLiteral("REM generated\r\nFILE \"%1.bin\" BINARY\r\n").arg(name);
    for (int i = 0; i < tracks.size(); ++i) {
        const DiscTrack &t = tracks.at(i);
        const int start = image.trackStarts.at(i);
        if (t.data) {
            // A Mode 1 sector: sync pattern and header, then user data.
            for (int s = 0; s < t.sectors; ++s) {
                char *p = image.data.data() + static_cast<qsizetype>(start + s) * kSectorBytes;
                std::fill(p, p + kSectorBytes, '\0');
                p[0] = '\0';
                std::fill(p + 1, p + 11, '\xff');
                p[15] = 1;
                for (int k = 16; k < 2064; ++k)
                    p[k] = static_cast<char>((k + s) & 0xff);
            }
        } else {
            fill(start, t.sectors, 440.0 + 110.0 * i);
        }
        cue += QStringLiteral("  TRACK %1 %2\r\n")
                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                   .arg(t.data ? QStringLiteral("MODE1/2352") : QStringLiteral("AUDIO"));
        if (i == 0 && hiddenSectors > 0)
            cue += QStringLiteral("    INDEX 00 00:00:00\r\n");
        else if (t.pregap > 0)
            cue += QStringLiteral("    INDEX 00 %1\r\n").arg(Msf(start - t.pregap));
        cue += QStringLiteral("    INDEX 01 %1\r\n").arg(Msf(start));
    }
    QFile b(image.bin);
    if (b.open(QIODevice::WriteOnly))
        b.write(image.data);
    QFile c(image.cue);
    if (c.open(QIODevice::WriteOnly))
        c.write(cue.toUtf8());
    return image;
}
