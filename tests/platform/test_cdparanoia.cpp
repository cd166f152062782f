#include "support/discimage.h"
#include "platform/cdaudioreader.h"
#include "platform/cdparanoia.h"
#include "platform/pcmconvert.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

// Opens `image` as the active drive of a fresh library.
struct Opened {
    TCdParanoiaLibrary lib;
    int index = -1;
    QString error;
    explicit Opened(const QString &cue)
    {
        lib.CR_Init();
        index = lib.AddImageDrive(cue, &error);
        if (index >= 0)
            lib.CR_SetActiveCDROM(index);
    }
};

// Rips sectors first..last through the CR_ calls and returns the bytes.
QByteArray Rip(TCdParanoiaLibrary &lib, int first, int last, int *readErrors = nullptr)
{
    int32_t size = 0;
    if (lib.CR_OpenRipper(&size, first, last) == kCrFailure)
        return "open failed";
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    QByteArray out;
    int32_t result;
    int errors = 0;
    do {
        int32_t bytes = -1;
        result = lib.CR_RipChunk(buffer.data(), &bytes);
        if (result == kCrReadError)
            ++errors;
        else
            out.append(reinterpret_cast<const char *>(buffer.data()), bytes);
        EXPECT_LE(bytes, size);
    } while (result != kCrLastChunk && result != 2);
    EXPECT_EQ(lib.CR_GetPercentCompleted(), 100);
    lib.CR_CloseRipper();
    if (readErrors)
        *readErrors = errors;
    return out;
}

} // namespace

TEST(CdParanoia, TableOfContentsOfImageWithDataTrackPregapAndHiddenTrack)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"),
                                             {{100}, {120, false, 30}, {60, true}}, 40);
    Opened o(image.cue);
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    ASSERT_EQ(o.lib.CR_GetNumTocEntries(), 3);
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(o.lib.CR_GetTocEntry(i).StartSector, image.trackStarts.at(i)) << i;
    EXPECT_EQ(o.lib.CR_GetTocEntry(0).Flags, 0x10);
    EXPECT_EQ(o.lib.CR_GetTocEntry(1).Flags, 0x10);
    EXPECT_NE(o.lib.CR_GetTocEntry(2).Flags, 0x10);
    EXPECT_EQ(o.lib.CR_GetTocEntry(0).TrackNumber, 1);
}

TEST(CdParanoia, RipEqualsImageSectorsWithAndWithoutChecking)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{100}, {157, false, 20}, {80}}, 30);
    Opened o(image.cue);
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    for (int jitter : {-1, 0}) {
        TCDRomParams params{};
        ASSERT_EQ(o.lib.CR_GetCDROMParameters(&params), kCrOk);
        params.JitterCorrection = jitter;
        ASSERT_EQ(o.lib.CR_SetCDROMParameters(&params), kCrOk);
        for (int t = 1; t <= 3; ++t) {
            const QByteArray ripped = Rip(o.lib, image.trackStarts.at(t - 1), image.trackStarts.at(t) - 1);
            EXPECT_TRUE(ripped == image.trackBytes(t)) << "track " << t << " jitter " << jitter << " size "
                                                        << ripped.size();
        }
        // The hidden audio before track 1 is on the disc too.
        EXPECT_TRUE(Rip(o.lib, 0, 29) == image.data.left(30 * 2352));
    }
}

// One reading session serves the tracks of a disc in any order, and a disc
// that changed (its image written again, another drive chosen and this one
// again) is read as it now is.
TEST(CdParanoia, TheReadingSessionFollowsTheDisc)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{100}, {100}, {100}});
    const DiscImage other = DiscImage::write(dir.path(), QStringLiteral("other"), {{90}, {60}});
    Opened o(image.cue);
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    const int otherIndex = o.lib.AddImageDrive(other.cue);
    ASSERT_GE(otherIndex, 0);
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    // Onwards, back to an earlier track, and a track read again after a rip
    // that stopped after its first chunk.
    for (int t : {2, 3, 1, 3}) {
        EXPECT_TRUE(Rip(o.lib, image.trackStarts.at(t - 1), image.trackStarts.at(t) - 1) == image.trackBytes(t)) << t;
    }
    int32_t size = 0;
    ASSERT_EQ(o.lib.CR_OpenRipper(&size, image.trackStarts.at(1), image.trackStarts.at(2) - 1), kCrOk);
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    int32_t bytes = 0;
    ASSERT_EQ(o.lib.CR_RipChunk(buffer.data(), &bytes), kCrOk);
    o.lib.CR_CloseRipper();
    EXPECT_TRUE(Rip(o.lib, image.trackStarts.at(1), image.trackStarts.at(2) - 1) == image.trackBytes(2));

    // The image written again with other sound of the same length, its table
    // of contents not read again.
    QByteArray changed = image.data;
    for (char &c : changed)
        c = static_cast<char>(c ^ 0x5A);
    {
        QFile bin(image.bin);
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(bin.write(changed), changed.size());
    }
    // Track 3 follows on from the last rip: paranoia read ahead into it.
    EXPECT_TRUE(Rip(o.lib, 200, 299) == changed.mid(200 * 2352, 100 * 2352));
    // Cut inside track 3 after a rip: the disc now ends there, without a
    // read error or a sector counted unreadable.
    ASSERT_TRUE(QFile::resize(image.bin, 250LL * 2352));
    int errors = -1;
    EXPECT_TRUE(Rip(o.lib, 200, 299, &errors) == changed.mid(200 * 2352, 50 * 2352));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(o.lib.CR_GetNumberOfUnreadableSectors(), 0);

    // Another drive, and this one again.
    ASSERT_EQ(o.lib.CR_SetActiveCDROM(otherIndex), kCrOk);
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    EXPECT_TRUE(Rip(o.lib, 90, 149) == other.trackBytes(2));
    ASSERT_EQ(o.lib.CR_SetActiveCDROM(o.index), kCrOk);
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    EXPECT_TRUE(Rip(o.lib, 100, 199) == changed.mid(100 * 2352, 100 * 2352));
    EXPECT_EQ(o.lib.CR_GetTocEntry(3).StartSector, 250);
}

TEST(CdParanoia, TocSheetImagesActAsDrivesToo)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{150}, {200}});
    QFile toc(dir.filePath(QStringLiteral("disc.toc")));
    ASSERT_TRUE(toc.open(QIODevice::WriteOnly));
    // The bin is little-endian: SWAP tells a toc so (its raw audio is
    // big-endian otherwise).
    toc.write("CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 0 00:02:00\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 00:02:00 00:02:50\n");
    toc.close();
    Opened o(toc.fileName());
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    ASSERT_EQ(o.lib.CR_GetNumTocEntries(), 2);
    EXPECT_EQ(o.lib.CR_GetTocEntry(1).StartSector, 150);
    EXPECT_EQ(o.lib.CR_GetTocEntry(2).StartSector, 350);
    EXPECT_TRUE(Rip(o.lib, 150, 349) == image.trackBytes(2));
}

// Every way of keeping a disc rips through the library sector-exact: the
// table of contents comes from the sheet, the audio through paranoia.
TEST(CdParanoia, EveryImageFormRipsSectorExact)
{
    struct Case {
        DiscForm form;
        int hidden;
        bool dataTrack;
    };
    const Case cases[] = {{DiscForm::CueOtherBin, 30, true}, {DiscForm::CueFilePerTrack, 30, true},
                          {DiscForm::CueWave, 30, false},    {DiscForm::CueMotorola, 30, true},
                          {DiscForm::CuePregap, 30, true},   {DiscForm::Toc, 30, true},
                          {DiscForm::Nrg, 30, true},         {DiscForm::NrgOld, 30, true},
                          {DiscForm::NrgTrackAtOnce, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        QList<DiscTrack> tracks{{100}, {157, false, 20}, {60, c.dataTrack}, {80, false, 10}};
        QTemporaryDir dir;
        const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), tracks, c.hidden, c.form);
        Opened o(image.sheet);
        ASSERT_GE(o.index, 0) << o.error.toStdString();
        ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
        ASSERT_EQ(o.lib.CR_GetNumTocEntries(), 4);
        for (int i = 0; i <= 4; ++i)
            EXPECT_EQ(o.lib.CR_GetTocEntry(i).StartSector, image.trackStarts.at(i)) << i;
        for (int t = 1; t <= 4; ++t) {
            EXPECT_EQ(o.lib.CR_GetTocEntry(t - 1).Flags, tracks.at(t - 1).data ? 0x14 : 0x10) << t;
            if (!tracks.at(t - 1).data) {
                EXPECT_TRUE(Rip(o.lib, image.trackStarts.at(t - 1), image.trackStarts.at(t) - 1) == image.trackBytes(t)) << t;
            }
        }
        if (c.hidden > 0) {
            EXPECT_TRUE(Rip(o.lib, 0, c.hidden - 1) == image.data.left(c.hidden * 2352));
        }
    }
}

// Images that crashed libcdio are refused with their reason by the library
// and by the player's reader: a cue of more than 99 tracks, crafted Nero
// footers and chunks.
TEST(CdParanoia, ImagesThatCrashedLibcdioAreRefused)
{
    QTemporaryDir dir;
    const DiscImage many = DiscImage::write(dir.path(), QStringLiteral("many"), QList<DiscTrack>(101, DiscTrack{4}));
    const DiscImage nero = DiscImage::write(dir.path(), QStringLiteral("nero"), {{30}, {20}}, 0, DiscForm::Nrg);
    QFile nrgFile(nero.sheet);
    ASSERT_TRUE(nrgFile.open(QIODevice::ReadOnly));
    const QByteArray valid = nrgFile.readAll();
    auto footer = [&valid](quint64 offset) {
        QByteArray b = valid;
        qToBigEndian(offset, b.data() + b.size() - 8);
        return b;
    };
    auto chunkSize = [&](quint32 size) {
        QByteArray b = valid;
        qToBigEndian(size, b.data() + nero.data.size() + 4);
        return b;
    };
    struct Case {
        QString name;
        QByteArray bytes; // written to the name unless empty
        const char *reason;
    };
    const Case cases[] = {
        {many.cue, {}, "line 201: more than 99 tracks"},
        {QStringLiteral("past.nrg"), footer(quint64(valid.size()) * 2), "footer points past the end"},
        {QStringLiteral("huge.nrg"), footer(~quint64(0)), "footer points past the end"},
        {QStringLiteral("chunk.nrg"), chunkSize(0xFFFFFFF0u), "longer than the image"},
    };
    for (const Case &c : cases) {
        const QString path = c.bytes.isEmpty() ? c.name : dir.filePath(c.name);
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        TCdParanoiaLibrary lib;
        QString error;
        EXPECT_EQ(lib.AddImageDrive(path, &error), -1);
        EXPECT_TRUE(error.contains(path) && error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(TCdAudioReader::Open(path, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

TEST(CdParanoia, RefusesRangesOutsideTheDiscAndBadParameters)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{50}});
    Opened o(image.cue);
    ASSERT_GE(o.index, 0);
    int32_t size = 0;
    EXPECT_EQ(o.lib.CR_OpenRipper(&size, 0, 50), kCrFailure);
    EXPECT_EQ(o.lib.CR_OpenRipper(&size, 10, 9), kCrFailure);
    TCDRomParams params{};
    ASSERT_EQ(o.lib.CR_GetCDROMParameters(&params), kCrOk);
    params.OutputFormat = 6;
    EXPECT_EQ(o.lib.CR_SetCDROMParameters(&params), kCrFailure);
    EXPECT_EQ(o.lib.CR_SetActiveCDROM(o.lib.CR_GetNumCDROM()), kCrFailure);
}

TEST(CdParanoia, ImagesThatCannotBeReadGiveAReason)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{50}});
    QFile::remove(image.bin);
    TCdParanoiaLibrary lib;
    QString error;
    EXPECT_EQ(lib.AddImageDrive(image.cue, &error), -1);
    EXPECT_TRUE(error.contains(image.cue)) << error.toStdString();
    EXPECT_TRUE(error.contains(image.bin)) << error.toStdString();
    EXPECT_EQ(lib.AddImageDrive(dir.filePath(QStringLiteral("none.cue")), &error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
}

// The table of contents is the sheet's; the rip of a track the cut file
// does not hold in full ends where the file does.
TEST(CdParanoia, TruncatedBinEndsTheRipWhereTheFileEnds)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{100}, {100}, {100}});
    QFile bin(image.bin);
    // Cut inside track 2, and not on a sector boundary.
    ASSERT_TRUE(bin.resize(150LL * 2352 + 1000));
    Opened o(image.cue);
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    ASSERT_EQ(o.lib.CR_GetNumTocEntries(), 3);
    // A cue gives no end for its last track: the file does, and it ends
    // before track 3 begins, so track 3 holds nothing.
    const int starts[] = {0, 100, 200, 200};
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(o.lib.CR_GetTocEntry(i).StartSector, starts[i]) << i;
    int errors = -1;
    EXPECT_TRUE(Rip(o.lib, 0, 99, &errors) == image.trackBytes(1));
    EXPECT_EQ(errors, 0);
    // The last whole sector is the end: no read error, just fewer sectors.
    EXPECT_TRUE(Rip(o.lib, 100, 199, &errors) == image.data.mid(100 * 2352, 50 * 2352));
    EXPECT_EQ(errors, 0);
}

// A damaged disc: every sector that can be read is kept, each one that
// cannot is silence in its place, and the library names them. Paranoia's
// reads stop at a bad sector and fill the rest of the read with zeros; those
// readable sectors must not be lost.
TEST(CdParanoia, UnreadableSectorsBecomeSilenceInPlaceAndAreNamed)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{100}, {100}, {100}});
    Opened o(image.cue);
    ASSERT_GE(o.index, 0) << o.error.toStdString();
    ASSERT_EQ(o.lib.CR_ReadToc(), kCrOk);
    // The first sector of a track, a run of three, the last sector of a
    // track, one alone.
    const QList<int32_t> bad = {100, 150, 151, 152, 199, 250};
    o.lib.SimulateUnreadableSectors(o.index, bad);
    for (int jitter : {0, -1}) {
        TCDRomParams params{};
        ASSERT_EQ(o.lib.CR_GetCDROMParameters(&params), kCrOk);
        params.JitterCorrection = jitter;
        ASSERT_EQ(o.lib.CR_SetCDROMParameters(&params), kCrOk);
        for (int t = 1; t <= 3; ++t) {
            const int first = image.trackStarts.at(t - 1);
            const int last = image.trackStarts.at(t) - 1;
            QByteArray expected = image.trackBytes(t);
            QList<int32_t> expectedBad;
            for (int32_t s : bad) {
                if (s >= first && s <= last) {
                    expected.replace((s - first) * 2352, 2352, QByteArray(2352, '\0'));
                    expectedBad.append(s);
                }
            }
            int32_t size = 0;
            ASSERT_EQ(o.lib.CR_OpenRipper(&size, first, last), kCrOk);
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            QByteArray ripped;
            int32_t result;
            do {
                int32_t bytes = 0;
                result = o.lib.CR_RipChunk(buffer.data(), &bytes);
                ASSERT_NE(result, kCrReadError);
                ripped.append(reinterpret_cast<const char *>(buffer.data()), bytes);
            } while (result != kCrLastChunk);
            QList<int32_t> reported;
            for (int i = 0; i < o.lib.CR_GetNumberOfUnreadableSectors(); ++i)
                reported.append(o.lib.CR_GetUnreadableSector(i));
            o.lib.CR_CloseRipper();
            EXPECT_EQ(ripped.size(), expected.size()) << "track " << t << " jitter " << jitter;
            EXPECT_TRUE(ripped == expected) << "track " << t << " jitter " << jitter;
            EXPECT_EQ(reported, expectedBad) << "track " << t << " jitter " << jitter;
        }
    }
}

// Output formats: the converter keeps exactly input ÷ factor frames, keeps
// the pass band and removes what would fold back below the new Nyquist rate.
TEST(PcmConverter, DownMixAndLowPassBeforeDecimating)
{
    struct Case { int format; int channels; int factor; };
    const Case cases[] = {{0, 2, 1}, {1, 1, 1}, {2, 2, 2}, {3, 1, 2}, {4, 2, 4}, {5, 1, 4}};
    for (const Case &c : cases) {
        EXPECT_EQ(FormatChannels(c.format), c.channels);
        EXPECT_EQ(FormatFactor(c.format), c.factor);
    }
    auto run = [](int channels, int factor, double freq, int frames, std::vector<int16_t> *outp) {
        TPcmConverter conv(channels, factor);
        std::vector<int16_t> in(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            const double s = 10000 * std::sin(2 * 3.14159265358979 * freq * i / 44100.0);
            in[2 * static_cast<size_t>(i)] = static_cast<int16_t>(s);
            in[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(s);
        }
        std::vector<int16_t> out(in.size() + 1000);
        size_t n = 0;
        // Uneven pieces, as chunks arrive.
        for (int pos = 0; pos < frames;) {
            const int piece = std::min(frames - pos, 588 * 7 + 3 * (pos % 5));
            n += conv.push(in.data() + 2 * pos, static_cast<size_t>(piece), out.data() + n);
            pos += piece;
        }
        n += conv.finish(out.data() + n);
        out.resize(n);
        *outp = out;
    };
    auto rms = [](const std::vector<int16_t> &v, size_t from, size_t to) {
        double acc = 0;
        for (size_t i = from; i < to; ++i)
            acc += double(v[i]) * v[i];
        return std::sqrt(acc / double(to - from));
    };
    const int frames = 588 * 75; // one second
    for (const Case &c : cases) {
        std::vector<int16_t> pass;
        run(c.channels, c.factor, 1000, frames, &pass);
        ASSERT_EQ(pass.size(), static_cast<size_t>(frames / c.factor * c.channels)) << c.format;
        // A 1 kHz tone keeps its level (10000 peak gives 7071 rms).
        EXPECT_NEAR(rms(pass, pass.size() / 4, pass.size() * 3 / 4), 7071, 150) << c.format;
        if (c.factor > 1) {
            // A tone just below the input's Nyquist rate is far above the
            // output's; dropping samples would fold it down at full level.
            std::vector<int16_t> stop;
            run(c.channels, c.factor, 0.5 * 44100 / c.factor * 1.3, frames, &stop);
            EXPECT_LT(rms(stop, stop.size() / 4, stop.size() * 3 / 4), 10) << c.format;
        }
    }
}
