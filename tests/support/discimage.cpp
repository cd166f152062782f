/*
 * Writes a synthetic disc in one of the DiscForm layouts. write() first lays out the disc in
 * sectors (trackStarts, pregapStarts) and fills image.data with tones or Mode 1 sectors. It then
 * renders that same data as data files plus a cue, toc or NRG file, and records the paths in the
 * DiscImage it returns. Helpers here swap audio bytes, wrap PCM as WAVE, write cue TRACK lines and
 * build NRG chunks. WavData reads the sound back out of a WAVE file, and Msf and trackBytes give
 * tests expected positions and bytes.
 */
#include "discimage.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// One raw sector holds 588 stereo frames of 4 bytes each.
constexpr int kSectorBytes = 2352;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray Sectors(const QByteArray &data, int first, int count)
{
    // QByteArray::mid stops at the end of the data, so a range past it gives fewer bytes.
    return data.mid(static_cast<qsizetype>(first) * kSectorBytes, static_cast<qsizetype>(count) * kSectorBytes);
}

// The audio sectors of `bytes` (sector `first` on) in big-endian order.
QByteArray BigEndianAudio(QByteArray bytes, int first, const QList<bool> &audioAt)
{
    // Each byte pair is swapped unless its sector is marked false in audioAt. audioAt needs an
    // entry for every sector from `first` on.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        if (audioAt.at(first + static_cast<int>(i / kSectorBytes)))
            std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

QByteArray Wave(const QByteArray &pcm)
{
    QByteArray w;
    auto u32 = [&w](quint32 v) { char b[4]; qToLittleEndian(v, b); w.append(b, 4); };
    auto u16 = [&w](quint16 v) { char b[2]; qToLittleEndian(v, b); w.append(b, 2); };
    const QByteArray list("INFOISFT\x06\0\0\0tests\0", 18);
    w.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk, the LIST
    // header and body, the data header and the PCM. With 18 list bytes and 176400 PCM bytes that
    // is 176462.
    u32(static_cast<quint32>(4 + 24 + 8 + list.size() + 8 + pcm.size()));
    w.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    w.append("LIST");
    u32(static_cast<quint32>(list.size()));
    w.append(list);
    w.append("data");
    u32(static_cast<quint32>(pcm.size()));
    w.append(pcm);
    return w;
}

QString TrackLine(int number, bool data)
{
    return QStringLiteral("  TRACK %1 %2\r\n")
        .arg(number, 2, 10, QLatin1Char('0'))
        .arg(data ? QStringLiteral("MODE1/2352") : QStringLiteral("AUDIO"));
}

// Big-endian fields of Nero chunks.
struct Chunks {
    QByteArray bytes;
    void u8(int v) { bytes.append(static_cast<char>(v)); }
    void u16(quint16 v) { char b[2]; qToBigEndian(v, b); bytes.append(b, 2); }
    void u32(quint32 v) { char b[4]; qToBigEndian(v, b); bytes.append(b, 4); }
    void u64(quint64 v) { char b[8]; qToBigEndian(v, b); bytes.append(b, 8); }
    void zeros(int n) { bytes.append(QByteArray(n, '\0')); }
    // A chunk is its 4-character id, a big-endian 32-bit body length, then the body, with no
    // padding.
    void chunk(const char *id, const QByteArray &body)
    {
        bytes.append(id, 4);
        u32(static_cast<quint32>(body.size()));
        bytes.append(body);
    }
};

int Bcd(int v)
{
    // Packs two decimal digits into one byte: 12 becomes 0x12. Only 0 to 99 fit.
    return (v / 10) << 4 | (v % 10);
}

QByteArray NeroImage(const DiscImage &image, const QList<DiscTrack> &tracks, DiscForm form)
{
    // NrgOld uses 32-bit offsets, MSF positions and the NERO footer. The other forms use 64-bit
    // offsets, LSN positions and NER5.
    const bool wide = form != DiscForm::NrgOld;
    const int n = static_cast<int>(tracks.size());
    const int total = image.trackStarts.last();
    Chunks c;
    // ETN2 gives each track only a byte range, a mode and a start sector, so no pregap can be
    // expressed. write() sets pregapStarts equal to trackStarts for this form.
    if (form == DiscForm::NrgTrackAtOnce) {
        Chunks etn;
        for (int k = 0; k < n; ++k) {
            const int first = image.trackStarts.at(k);
            etn.u64(quint64(first) * kSectorBytes);
            etn.u64(quint64(image.trackStarts.at(k + 1) - first) * kSectorBytes);
            etn.zeros(3);
            etn.u8(tracks.at(k).data ? 0x05 : 0x07);
            etn.u32(static_cast<quint32>(first));
            etn.zeros(8);
        }
        c.chunk("ETN2", etn.bytes);
    } else {
        Chunks cue;
        // Each entry is a mode byte, a BCD track, a BCD index and a zero byte, then the position.
        // The position is a 32-bit LSN, or in the old form a zero byte followed by minute, second
        // and frame.
        auto entry = [&](int mode, int track, int index, int lsn) {
            cue.u8(mode);
            cue.u8(track);
            cue.u8(Bcd(index));
            cue.u8(0);
            if (wide) {
                cue.u32(static_cast<quint32>(lsn));
            } else {
                // Absolute time runs 150 sectors ahead of the LSN: LSN 0 gives 00:02:00 and LSN
                // -150 gives 00:00:00.
                const int msf = lsn + 150;
                cue.u8(0);
                cue.u8(msf / 75 / 60);
                cue.u8(msf / 75 % 60);
                cue.u8(msf % 75);
            }
        };
        const int firstMode = tracks.first().data ? 0x41 : 0x01;
        entry(firstMode, 0, 0, -150);
        for (int k = 0; k < n; ++k) {
            const int mode = tracks.at(k).data ? 0x41 : 0x01;
            const bool pregap = image.pregapStarts.at(k) < image.trackStarts.at(k);
            // Track 1 without a pregap gets its INDEX 00 at -150. Every later track, and track 1
            // with hidden sectors, gets it at its pregap start.
            entry(mode, Bcd(k + 1), 0, pregap || k > 0 ? image.pregapStarts.at(k) : -150);
            entry(mode, Bcd(k + 1), 1, image.trackStarts.at(k));
        }
        entry(0x01, 0xAA, 1, total);
        c.chunk(wide ? "CUEX" : "CUES", cue.bytes);

        Chunks dao;
        dao.zeros(4);
        dao.bytes.append("1234567890123", 13);
        dao.zeros(3);
        dao.u8(1);
        dao.u8(n);
        for (int k = 0; k < n; ++k) {
            dao.zeros(12);
            dao.u16(kSectorBytes);
            dao.u8(tracks.at(k).data ? 0x05 : 0x07);
            dao.zeros(3);
            // Each track's offsets are its pregap, its start and its end, where the next pregap
            // begins. Track 1's pregap offset is 0 even with hidden sectors.
            const quint64 pregap = quint64(k == 0 ? 0 : image.pregapStarts.at(k)) * kSectorBytes;
            const quint64 start = quint64(image.trackStarts.at(k)) * kSectorBytes;
            const quint64 end = quint64(k + 1 < n ? image.pregapStarts.at(k + 1) : total) * kSectorBytes;
            for (const quint64 v : {pregap, start, end}) {
                if (wide)
                    dao.u64(v);
                else
                    dao.u32(static_cast<quint32>(v));
            }
        }
        c.chunk(wide ? "DAOX" : "DAOI", dao.bytes);
    }
    Chunks sinf;
    sinf.u32(static_cast<quint32>(n));
    c.chunk("SINF", sinf.bytes);
    if (wide) {
        Chunks mtyp;
        mtyp.u32(1);
        c.chunk("MTYP", mtyp.bytes);
    }
    c.chunk("END!", {});
    // The chunks follow the image data, so the footer's offset of the first chunk equals the data
    // size.
    QByteArray file = image.data;
    const quint64 chunks = static_cast<quint64>(file.size());
    file.append(c.bytes);
    Chunks footer;
    footer.bytes.append(wide ? "NER5" : "NERO", 4);
    if (wide)
        footer.u64(chunks);
    else
        footer.u32(static_cast<quint32>(chunks));
    file.append(footer.bytes);
    return file;
}

} // namespace

QString Msf(int sectors)
{
    // There are 75 sectors a second and 60 seconds a minute: 4500 gives "01:00:00" and 65 gives
    // "00:00:65".
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 75 / 60, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

QByteArray DiscImage::trackBytes(int n) const
{
    // n runs from 1 to trackCount(). Track 1 starts at its INDEX 01, so hidden sectors are left
    // out.
    const int start = trackStarts.at(n - 1);
    const int end = trackStarts.at(n);
    return data.mid(static_cast<qsizetype>(start) * kSectorBytes, static_cast<qsizetype>(end - start) * kSectorBytes);
}

DiscImage DiscImage::write(const QString &dir, const QString &name, const QList<DiscTrack> &tracks,
                           int hiddenSectors, DiscForm form)
{
    DiscImage image;
    const QDir folder(dir);
    const int n = static_cast<int>(tracks.size());

    // Layout: hidden audio, then per track its sectors; a track's pregap is
    // the last `pregap` sectors before its INDEX 01.
    int total = hiddenSectors;
    // Only track sectors advance the position; a pregap adds none because it is counted in the
    // previous track. With 10 hidden sectors and two 75-sector tracks, trackStarts is 10, 85, 160.
    for (const DiscTrack &t : tracks) {
        image.trackStarts.append(total);
        total += t.sectors;
    }
    image.trackStarts.append(total);
    for (int i = 0; i < n; ++i) {
        // Track 1's pregap is the hidden audio; later tracks take theirs from DiscTrack. A pregap
        // of 10 before a start of 85 gives a pregapStart of 75.
        const int pregap = i == 0 ? hiddenSectors : tracks.at(i).pregap;
        image.pregapStarts.append(form == DiscForm::NrgTrackAtOnce ? image.trackStarts.at(i)
                                                                   : image.trackStarts.at(i) - pregap);
    }
    image.data.resize(static_cast<qsizetype>(total) * kSectorBytes);
    QList<bool> audioAt(total, true);

    quint32 noise = 12345;
    auto fill = [&](int from, int count, double freq) {
        char *p = image.data.data() + static_cast<qsizetype>(from) * kSectorBytes;
        const int frames = count * 588;
        for (int i = 0; i < frames; ++i) {
            // The noise comes from a 32-bit linear congruential step that wraps modulo 2^32. Its
            // state starts at a fixed seed and is shared by every fill call, so the same layout
            // always gives the same bytes.
            noise = noise * 1664525u + 1013904223u;
            // The phase uses the absolute frame number, so a tone runs on without a jump across
            // sectors.
            const double s = std::sin(2 * 3.14159265358979 * freq * (from * 588 + i) / 44100.0);
            // Each noise byte is shifted to -128..127. With amplitudes of 12000 and 9000, every
            // sample stays inside 16 bits.
            const auto l = static_cast<qint16>(12000 * s + static_cast<int>(noise >> 24) - 128);
            const auto r = static_cast<qint16>(-9000 * s + static_cast<int>((noise >> 16) & 0xff) - 128);
            qToLittleEndian<qint16>(l, p + 4 * i);
            qToLittleEndian<qint16>(r, p + 4 * i + 2);
        }
    };
    // Hidden sectors get 330 Hz. Track i, counted from 0, gets 440 + 110·i Hz, so the second track
    // sounds at 550 Hz.
    fill(0, hiddenSectors, 330);
    for (int i = 0; i < n; ++i) {
        const DiscTrack &t = tracks.at(i);
        const int start = image.trackStarts.at(i);
        if (t.data) {
            // A Mode 1 sector: sync pattern and header, then user data.
            for (int s = 0; s < t.sectors; ++s) {
                char *p = image.data.data() + static_cast<qsizetype>(start + s) * kSectorBytes;
                std::fill(p, p + kSectorBytes, '\0');
                // The first 12 bytes form the sync pattern, byte 15 holds the mode, and 2048 user
                // bytes follow at 16 to 2063. Those user bytes are a pattern that shifts with each
                // sector.
                std::fill(p + 1, p + 11, '\xff');
                p[15] = 1;
                for (int k = 16; k < 2064; ++k)
                    p[k] = static_cast<char>((k + s) & 0xff);
                // This sector is marked false so BigEndianAudio keeps its byte order.
                audioAt[start + s] = false;
            }
        } else {
            fill(start, t.sectors, 440.0 + 110.0 * i);
        }
    }

    auto dataFile = [&](const QString &fileName, const QByteArray &bytes) {
        const QString path = folder.filePath(fileName);
        WriteFile(path, bytes);
        image.files.append(path);
        return path;
    };
    auto writeSheet = [&](const QString &extension, const QString &text) {
        image.sheet = folder.filePath(name + extension);
        if (extension == QLatin1String(".cue"))
            image.cue = image.sheet;
        WriteFile(image.sheet, text.toUtf8());
    };

    switch (form) {
    case DiscForm::Cue:
    case DiscForm::CueOtherBin:
    case DiscForm::CueMotorola: {
        const QString binName = form == DiscForm::CueOtherBin ? QStringLiteral("other data.bin") : name + QStringLiteral(".bin");
        const bool motorola = form == DiscForm::CueMotorola;
        // A MOTOROLA bin holds the audio samples byte-swapped, while image.data stays
        // little-endian.
        image.bin = dataFile(binName, motorola ? BigEndianAudio(image.data, 0, audioAt) : image.data);
        QString cue = QStringLiteral("REM generated\r\nFILE \"%1\" %2\r\n").arg(binName, motorola ? QStringLiteral("MOTOROLA") : QStringLiteral("BINARY"));
        for (int i = 0; i < n; ++i) {
            cue += TrackLine(i + 1, tracks.at(i).data);
            // INDEX 00 appears only when the pregap starts earlier. Positions count from the start
            // of the bin, hidden sectors included.
            if (image.pregapStarts.at(i) < image.trackStarts.at(i))
                cue += QStringLiteral("    INDEX 00 %1\r\n").arg(Msf(image.pregapStarts.at(i)));
            cue += QStringLiteral("    INDEX 01 %1\r\n").arg(Msf(image.trackStarts.at(i)));
        }
        writeSheet(QStringLiteral(".cue"), cue);
        break;
    }
    case DiscForm::CuePregap: {
        // The pregaps hold silence and are not in the bin.
        QByteArray bin;
        QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\r\n").arg(name);
        int removed = 0;
        for (int i = 0; i < n; ++i) {
            const int gapStart = image.pregapStarts.at(i);
            const int start = image.trackStarts.at(i);
            const int next = i + 1 < n ? image.pregapStarts.at(i + 1) : total;
            // The pregap sectors are zeroed in image.data as well, so data still matches what
            // reading the image yields.
            image.data.replace(static_cast<qsizetype>(gapStart) * kSectorBytes, static_cast<qsizetype>(start - gapStart) * kSectorBytes,
                               QByteArray(static_cast<qsizetype>(start - gapStart) * kSectorBytes, '\0'));
            // removed counts the pregap sectors left out of the bin so far, and each INDEX 01
            // moves back by that amount. With two 75-sector tracks and a 10-sector pregap on track
            // 2, the bin holds sectors 0-64 and 75-149, and track 2's INDEX 01 is 00:00:65.
            removed += start - gapStart;
            cue += TrackLine(i + 1, tracks.at(i).data);
            if (start > gapStart)
                cue += QStringLiteral("    PREGAP %1\r\n").arg(Msf(start - gapStart));
            cue += QStringLiteral("    INDEX 01 %1\r\n").arg(Msf(start - removed));
            bin += Sectors(image.data, start, next - start);
        }
        image.bin = dataFile(name + QStringLiteral(".bin"), bin);
        writeSheet(QStringLiteral(".cue"), cue);
        break;
    }
    case DiscForm::CueFilePerTrack:
    case DiscForm::CueWave: {
        const bool wave = form == DiscForm::CueWave;
        QString cue = QStringLiteral("TITLE \"Generated\"\r\n");
        for (int i = 0; i < n; ++i) {
            const QString fileName = QStringLiteral("%1 %2.%3").arg(name).arg(i + 1, 2, 10, QLatin1Char('0')).arg(wave ? QStringLiteral("wav") : QStringLiteral("bin"));
            // Each file runs from its track's INDEX 01, or from sector 0 for track 1, to the next
            // track's INDEX 01. A following pregap therefore sits at the end of the earlier file.
            const int from = i == 0 ? 0 : image.trackStarts.at(i);
            const int to = image.trackStarts.at(i + 1);
            const QByteArray pcm = Sectors(image.data, from, to - from);
            dataFile(fileName, wave ? Wave(pcm) : pcm);
            // The next track's INDEX 00 stands before its FILE line.
            if (i == 0)
                cue += QStringLiteral("FILE \"%1\" %2\r\n").arg(fileName, wave ? QStringLiteral("WAVE") : QStringLiteral("BINARY")) + TrackLine(1, tracks.at(0).data);
            if (i == 0 && hiddenSectors > 0)
                cue += QStringLiteral("    INDEX 00 00:00:00\r\n");
            // Positions count from the start of the file: track 1's INDEX 01 lands at
            // hiddenSectors, and every later track's at 00:00:00.
            cue += QStringLiteral("    INDEX 01 %1\r\n").arg(Msf(image.trackStarts.at(i) - from));
            if (i + 1 < n) {
                cue += TrackLine(i + 2, tracks.at(i + 1).data);
                if (image.pregapStarts.at(i + 1) < image.trackStarts.at(i + 1))
                    cue += QStringLiteral("    INDEX 00 %1\r\n").arg(Msf(image.pregapStarts.at(i + 1) - from));
                const QString nextName = QStringLiteral("%1 %2.%3").arg(name).arg(i + 2, 2, 10, QLatin1Char('0')).arg(wave ? QStringLiteral("wav") : QStringLiteral("bin"));
                cue += QStringLiteral("FILE \"%1\" %2\r\n").arg(nextName, wave ? QStringLiteral("WAVE") : QStringLiteral("BINARY"));
            }
        }
        image.bin = image.files.first();
        writeSheet(QStringLiteral(".cue"), cue);
        break;
    }
    case DiscForm::Toc: {
        const QString binName = name + QStringLiteral(".bin");
        image.bin = dataFile(binName, BigEndianAudio(image.data, 0, audioAt));
        QString toc = QStringLiteral("CD_DA\n\n");
        for (int i = 0; i < n; ++i) {
            // Each toc track spans its pregap start to the next pregap start, with track 1
            // starting at 0. A 10-sector pregap at 65 gives track 2 the span 65 to 150 and START
            // 00:00:10.
            const int from = i == 0 ? 0 : image.pregapStarts.at(i);
            const int to = i + 1 < n ? image.pregapStarts.at(i + 1) : total;
            toc += QStringLiteral("// Track %1\n").arg(i + 1);
            if (tracks.at(i).data)
                toc += QStringLiteral("TRACK MODE1_RAW\nDATAFILE \"%1\" #%2 %3\n").arg(binName).arg(qint64(from) * kSectorBytes).arg(Msf(to - from));
            else
                toc += QStringLiteral("TRACK AUDIO\nNO COPY\nFILE \"%1\" %2 %3\n").arg(binName, Msf(from), Msf(to - from));
            if (image.trackStarts.at(i) > from)
                toc += QStringLiteral("START %1\n").arg(Msf(image.trackStarts.at(i) - from));
        }
        writeSheet(QStringLiteral(".toc"), toc);
        break;
    }
    case DiscForm::Nrg:
    case DiscForm::NrgOld:
    case DiscForm::NrgTrackAtOnce:
        image.sheet = folder.filePath(name + QStringLiteral(".nrg"));
        // The NRG file holds the data and the chunks together, so files stays empty and bin unset.
        WriteFile(image.sheet, NeroImage(image, tracks, form));
        break;
    }
    return image;
}

QByteArray WavData(const QByteArray &wav)
{
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    QByteArray format;
    // Each chunk is a 4-byte id, a 32-bit little-endian length, the body, and one pad byte after
    // an odd length.
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype length = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        // A later fmt chunk replaces an earlier one. A data chunk met before any fmt chunk fails
        // the check and gives empty.
        if (id == "fmt ")
            format = wav.mid(at + 8, length);
        if (id == "data") {
            // PCM, 2 channels, 44100 Hz, 16 bits, byte by byte.
            const auto field = [&format](int offset, int bytes) {
                quint32 value = 0;
                for (int i = bytes - 1; i >= 0; --i)
                    value = value << 8 | static_cast<unsigned char>(format.at(offset + i));
                return value;
            };
            // Offsets in the fmt body: format tag at 0, channels at 2, sample rate at 4, bits per
            // sample at 14.
            const bool cdAudio = format.size() >= 16 && field(0, 2) == 1 && field(2, 2) == 2 && field(4, 4) == 44100
                                 && field(14, 2) == 16;
            // The first data chunk ends the walk, whether its format matches or not.
            return cdAudio ? wav.mid(at + 8, length) : QByteArray();
        }
        at += 8 + length + (length & 1);
    }
    return {};
}
