// The checksums and IDs a verified rip rests on: CRC-32, the AccurateRip
// v1/v2 track checksums, the AccurateRip and freedb disc IDs (read from
// generated disc images laid out as published discs), and the database
// file's records and what they say of a track.
#include "cd/accuraterip.h"
#include "cd/cdrip.h"
#include "cd/ripchecksums.h"
#include "platform/cdparanoia.h"
#include "support/accurateripfiles.h"
#include "support/discimage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A track of `frames` stereo samples, each frame `frame` (left in the low 16 bits).
QByteArray Frames(qint64 frames, quint32 frame)
{
    QByteArray b(frames * 4, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i)
        qToLittleEndian<quint32>(frame, b.data() + i * 4);
    return b;
}

TTrackChecksums Sums(const QByteArray &pcm, bool first, bool last)
{
    TTrackChecksums sums;
    sums.Start(pcm.size() / 4, first, last);
    sums.Add(reinterpret_cast<const uint8_t *>(pcm.constData()), static_cast<size_t>(pcm.size()));
    return sums;
}

struct TocTrack {
    int32_t start; // LSN
    bool audio;
};

// A cue sheet over one sparse bin laid out as `tracks` with the disc ending
// at `leadout`: the image holds no sound, only the disc's shape. Returns the
// disc's table of contents as the ripper reads it from the image.
TDiscToc ImageToc(const QString &dir, const QList<TocTrack> &tracks, int32_t leadout)
{
    QFile bin(dir + QStringLiteral("/disc.bin"));
    EXPECT_TRUE(bin.open(QIODevice::WriteOnly));
    EXPECT_TRUE(bin.resize(qint64(leadout) * 2352));
    bin.close();
    QString cue = QStringLiteral("FILE \"disc.bin\" BINARY\r\n");
    for (int i = 0; i < tracks.size(); ++i) {
        cue += QStringLiteral("  TRACK %1 %2\r\n")
                   .arg(i + 1, 2, 10, QLatin1Char('0'))
                   .arg(tracks.at(i).audio ? QStringLiteral("AUDIO") : QStringLiteral("MODE1/2352"));
        cue += QStringLiteral("    INDEX 01 %1\r\n").arg(Msf(tracks.at(i).start));
    }
    QFile sheet(dir + QStringLiteral("/disc.cue"));
    EXPECT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(cue.toUtf8());
    sheet.close();
    TCdParanoiaLibrary lib;
    TCDRIP rip(lib);
    const int32_t drive = lib.AddImageDrive(sheet.fileName());
    EXPECT_GE(drive, 0);
    rip.SelectDrive(drive);
    return rip.DiscToc();
}

} // namespace

TEST(RipChecks, Crc32MatchesTheCatalogueCheckValue)
{
    // The check value of CRC-32 (as zip and PNG compute it) over "123456789",
    // published with every catalogued CRC (Greg Cook's "Catalogue of
    // parametrised CRC algorithms", CRC-32/ISO-HDLC: check=0xcbf43926).
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
    // Continued over pieces, it is the same.
    EXPECT_EQ(Crc32Update(Crc32Update(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(ChecksumText(0xCBF43926u), QStringLiteral("CBF43926"));
    // Longer input, at every alignment and length around the eight-byte
    // steps, against the CRC computed a bit at a time.
    QByteArray noise(300, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 131 + (i >> 3) * 7);
    for (int from = 0; from < 9; ++from) {
        for (int size : {0, 1, 7, 8, 9, 15, 16, 17, 200, 291}) {
            quint32 bitwise = ~0u;
            for (int i = from; i < from + size; ++i) {
                bitwise ^= static_cast<uint8_t>(noise.at(i));
                for (int k = 0; k < 8; ++k)
                    bitwise = (bitwise >> 1) ^ (0xEDB88320u & (0u - (bitwise & 1)));
            }
            EXPECT_EQ(Crc32Update(0, noise.constData() + from, static_cast<size_t>(size)), ~bitwise) << from << " " << size;
        }
    }
}

TEST(RipChecks, AccurateRipSumsWeighEverySampleByItsPosition)
{
    // Every frame 1: v1 = 1 + 2 + ... + n. Every frame 0xFFFFFFFF (both
    // channels -1): v1 = -(1 + ... + n), while v2 adds the high and low
    // halves of 0xFFFFFFFF * i, which is 0xFFFFFFFF for every i.
    const qint64 n = 3 * 588;
    const TTrackChecksums ones = Sums(Frames(n, 1), false, false);
    EXPECT_EQ(ones.AccurateRipV1(), static_cast<quint32>(n * (n + 1) / 2));
    EXPECT_EQ(ones.AccurateRipV2(), static_cast<quint32>(n * (n + 1) / 2));
    const TTrackChecksums minus = Sums(Frames(n, 0xFFFFFFFFu), false, false);
    EXPECT_EQ(minus.AccurateRipV1(), static_cast<quint32>(-(n * (n + 1) / 2)));
    EXPECT_EQ(minus.AccurateRipV2(), static_cast<quint32>(-n));
    EXPECT_EQ(minus.Peak(), 1);
    EXPECT_EQ(Sums(Frames(10, 0x80007FFFu), false, false).Peak(), 32768);
}

TEST(RipChecks, TheDiscsEdgesAreLeftOutOfTheAccurateRipSums)
{
    // The first track's sums start at its 2940th sample (5 sectors less
    // one), the last track's end 2940 samples (5 sectors) before its end.
    const qint64 n = 20 * 588;
    QByteArray pcm = Frames(n, 0x00010001u);
    for (qint64 i = 0; i < n; ++i)
        qToLittleEndian<quint32>(static_cast<quint32>(i * 2654435761u), pcm.data() + i * 4);
    const auto changed = [&](qint64 position) { // 1-based
        QByteArray c = pcm;
        c[(position - 1) * 4] = static_cast<char>(c[(position - 1) * 4] ^ 0x55);
        return c;
    };
    struct Case {
        bool first, last;
        qint64 position;
        bool counts;
    } cases[] = {
        {true, false, 2939, false}, {true, false, 2940, true},   {false, false, 1, true},
        {false, true, n - 2940, true}, {false, true, n - 2939, false}, {false, false, n, true},
        {true, true, 2939, false},  {true, true, n - 2939, false}, {true, true, n / 2, true},
    };
    for (const Case &c : cases) {
        const TTrackChecksums a = Sums(pcm, c.first, c.last);
        const TTrackChecksums b = Sums(changed(c.position), c.first, c.last);
        EXPECT_EQ(a.AccurateRipV1() != b.AccurateRipV1(), c.counts) << c.first << c.last << " " << c.position;
        EXPECT_EQ(a.AccurateRipV2() != b.AccurateRipV2(), c.counts) << c.first << c.last << " " << c.position;
        // The CRC takes every byte.
        EXPECT_NE(a.Crc32(), b.Crc32());
    }
    // Fed in pieces that split frames, the sums are the same.
    TTrackChecksums pieces;
    pieces.Start(n, true, true);
    for (qsizetype at = 0; at < pcm.size(); at += 1001)
        pieces.Add(reinterpret_cast<const uint8_t *>(pcm.constData()) + at,
                   static_cast<size_t>(std::min<qsizetype>(1001, pcm.size() - at)));
    const TTrackChecksums whole = Sums(pcm, true, true);
    EXPECT_EQ(pieces.AccurateRipV1(), whole.AccurateRipV1());
    EXPECT_EQ(pieces.AccurateRipV2(), whole.AccurateRipV2());
    EXPECT_EQ(pieces.Crc32(), Crc32Update(0, pcm.constData(), static_cast<size_t>(pcm.size())));
}

TEST(RipChecks, SumsOverPiecesOfAnySizeMatchTheirDefinition)
{
    // Random sound fed in pieces that split frames, are shorter than a
    // vector of frames, or are as long as the rip's reads, against every sum
    // worked out a frame (and the CRC a bit) at a time. The loudest sample is
    // put where a piece or a vector loop ends.
    struct Case {
        qint64 frames;
        bool first, last;
        std::vector<size_t> pieces; // byte counts, taken in turn
        qint64 loudAt;              // the sample (left = even) made loudest
        qint16 loud;
    } cases[] = {
        {20 * 588 + 3, false, false, {1}, 0, -32768},
        {20 * 588 + 3, true, false, {3, 5, 7}, 2 * (20 * 588 + 3) - 1, 32767},
        {20 * 588 + 3, false, true, {13, 33, 65, 129}, 2 * 2939 + 1, -30001},
        {20 * 588 + 3, true, true, {4}, 2 * 2940, 31000},
        {20 * 588 + 3, true, true, {6, 2, 1022}, 2 * (20 * 588 + 3 - 2940), -31000},
        {2 * 75 * 588 + 1, true, true, {75 * 2352}, 2 * 75 * 588 + 1, 29999},
        {2 * 75 * 588 + 1, false, false, {2 * 75 * 2352 + 4}, 2 * 75 * 588 - 2, -29999},
        // Shorter than the edges the disc's first and last tracks leave out.
        {3000, true, true, {1001}, 2 * 1500, 32000},
        {7, false, false, {2, 26}, 13, -2},
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> quiet(-20000, 20000);
    for (const Case &c : cases) {
        const std::string name = std::to_string(c.frames) + (c.first ? " first" : "") + (c.last ? " last" : "")
                                 + " pieces of " + std::to_string(c.pieces.front()) + "...";
        QByteArray pcm(c.frames * 4, Qt::Uninitialized);
        for (qint64 s = 0; s < c.frames * 2; ++s)
            qToLittleEndian<qint16>(static_cast<qint16>(s == c.loudAt ? c.loud : quiet(random) % (std::abs(c.loud) / 2 + 1)),
                                    pcm.data() + s * 2);

        quint32 v1 = 0, v2 = 0, crc = ~0u;
        const qint64 from = c.first ? 5 * 588 : 1;
        const qint64 to = c.last ? c.frames - 5 * 588 : c.frames;
        for (qint64 i = 1; i <= c.frames; ++i) {
            const quint32 frame = qFromLittleEndian<quint32>(pcm.constData() + (i - 1) * 4);
            if (i >= from && i <= to) {
                const quint64 product = quint64(frame) * quint64(i);
                v1 += static_cast<quint32>(product);
                v2 += static_cast<quint32>(product) + static_cast<quint32>(product >> 32);
            }
        }
        for (char byte : pcm) {
            crc ^= static_cast<uint8_t>(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }

        TTrackChecksums sums;
        sums.Start(c.frames, c.first, c.last);
        const auto *data = reinterpret_cast<const uint8_t *>(pcm.constData());
        quint32 chained = 0;
        size_t at = 0;
        for (size_t n = 0; at < size_t(pcm.size()); ++n) {
            const size_t piece = std::min(c.pieces[n % c.pieces.size()], size_t(pcm.size()) - at);
            sums.Add(data + at, piece);
            chained = Crc32Update(chained, data + at, piece);
            at += piece;
        }
        EXPECT_EQ(sums.Frames(), c.frames) << name;
        EXPECT_EQ(sums.AccurateRipV1(), v1) << name;
        EXPECT_EQ(sums.AccurateRipV2(), v2) << name;
        EXPECT_EQ(sums.Peak(), std::abs(int(c.loud))) << name;
        EXPECT_EQ(sums.Crc32(), ~crc) << name;
        EXPECT_EQ(chained, ~crc) << name;
    }
}

TEST(RipChecks, DiscIdsOfImagesLaidOutAsPublishedDiscs)
{
    QTemporaryDir dir;
    // Published in ARver's doc/data_track.md ("Data track handling in
    // AccurateRip disc ID calculation"), with the tables of contents read
    // from the discs.
    struct Case {
        const char *name;
        QList<TocTrack> tracks;
        int32_t leadout;
        const char *accurateRip;
    };
    QList<TocTrack> liquid; // an enhanced CD: 10 audio tracks, then a data track
    for (int32_t start : {0, 12617, 40337, 63075, 93260, 117965, 151715, 184190, 215110, 247305})
        liquid.append({start, true});
    liquid.append({281585, false});
    QList<TocTrack> trilogy{{0, false}}; // mixed mode: a data track, then 28 audio tracks
    for (int32_t lba : {66728, 76502, 85963, 93760, 104048, 116066, 124743, 134206, 142916, 151852, 160720, 169425,
                        178731, 188459, 196711, 206354, 214845, 223686, 225746, 226384, 232668, 239447, 239931,
                        244989, 254264, 260066, 261222, 261674})
        trilogy.append({lba - 150, true});
    // The enhanced CD's audio alone, as MusicBrainz knows it: its freedb ID.
    QList<TocTrack> liquidAudio = liquid.mid(0, 10);
    const Case cases[] = {
        {"Liquid (enhanced CD)", liquid, 333651, "010-00164419-00b9f6e2-9e11600b"},
        {"Mortal Kombat Trilogy (mixed mode)", trilogy, 261976 - 150, "028-00517a54-05a845d2-af0da31d"},
    };
    for (const Case &c : cases) {
        QTemporaryDir images;
        const TDiscToc toc = ImageToc(images.path(), c.tracks, c.leadout);
        TAccurateRipDiscId id;
        ASSERT_TRUE(AccurateRipDiscId(toc, &id)) << c.name;
        EXPECT_EQ(id.Name(), QString::fromLatin1(c.accurateRip)) << c.name;
    }
    QTemporaryDir images;
    EXPECT_EQ(FreedbDiscId(ImageToc(images.path(), liquidAudio, 270335 - 150)), 0x890e120au);

    TAccurateRipDiscId id;
    id.audioTracks = 10;
    id.id1 = 0x00164419;
    id.id2 = 0x00b9f6e2;
    id.freedb = 0x9e11600b;
    EXPECT_EQ(AccurateRipUrl(QStringLiteral("http://www.accuraterip.com/"), id),
              QStringLiteral("http://www.accuraterip.com/accuraterip/9/1/4/dBAR-010-00164419-00b9f6e2-9e11600b.bin"));
    TDiscToc dataOnly;
    dataOnly.starts = {0};
    dataOnly.audio = {false};
    dataOnly.leadout = 1000;
    EXPECT_FALSE(AccurateRipDiscId(dataOnly, &id));
}

TEST(RipChecks, DatabaseRecordsSayWhetherATrackIsAccurate)
{
    TAccurateRipDiscId id;
    id.audioTracks = 3;
    id.id1 = 0x1111;
    id.id2 = 0x2222;
    id.freedb = 0x3333;
    TAccurateRipDiscId other = id;
    other.id1 = 0x9999;
    // Two pressings: track 1 known under v2 by 7 rips and v1 by 2; track 3
    // too short for the database.
    const QByteArray file = AccurateRipRecord(id, {{7, 0xAAAA0002}, {5, 0xBBBB}, {0, 0}})
                            + AccurateRipRecord(id, {{2, 0xAAAA0001}, {1, 0xCCCC}, {0, 0}})
                            + AccurateRipRecord(other, {{200, 0xDEAD}, {200, 0xDEAD}, {200, 0xDEAD}});
    QList<TAccurateRipPressing> pressings;
    QString error;
    ASSERT_TRUE(ParseAccurateRipFile(file, &pressings, &error)) << error.toStdString();
    ASSERT_EQ(pressings.size(), 3);
    EXPECT_EQ(pressings.at(0).tracks.at(1).confidence, 5);
    EXPECT_EQ(pressings.at(1).tracks.at(1).checksum, 0xCCCCu);

    using S = TAccurateRipVerdict::Status;
    struct Case {
        int track;
        quint32 v1, v2;
        S status;
        int confidence;
        const char *text;
    } cases[] = {
        {1, 0x0, 0xAAAA0002, S::Accurate, 7, "Accurate (confidence 7)"},
        {1, 0xAAAA0001, 0x0, S::Accurate, 2, "Accurate (confidence 2)"},
        {2, 0xCCCC, 0xBBBB, S::Accurate, 5, "Accurate (confidence 5)"},
        {2, 0x1, 0x2, S::Mismatch, 0, "Mismatch"},
        // Another disc's record matching says nothing of this one.
        {2, 0xDEAD, 0xDEAD, S::Mismatch, 0, "Mismatch"},
        {3, 0x1, 0x2, S::NotInDatabase, 0, "Not in database"},
        {4, 0x1, 0x2, S::NotInDatabase, 0, "Not in database"},
    };
    for (const Case &c : cases) {
        const TAccurateRipVerdict v = VerifyAccurateRip(pressings, id, c.track, c.v1, c.v2);
        EXPECT_EQ(v.status, c.status) << c.track << " " << c.text;
        EXPECT_EQ(v.confidence, c.confidence) << c.text;
        EXPECT_EQ(v.Text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(VerifyAccurateRip({}, id, 1, 1, 2).Text(), QStringLiteral("Not in database"));
    EXPECT_EQ(TAccurateRipVerdict().Text(), QStringLiteral("Not checked"));

    // A file cut short is refused with the place.
    EXPECT_FALSE(ParseAccurateRipFile(file.left(file.size() - 3), &pressings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cut short"))) << error.toStdString();
    EXPECT_FALSE(ParseAccurateRipFile(QByteArray(1, '\0'), &pressings, &error));
}
