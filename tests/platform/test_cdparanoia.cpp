#include "support/discimage.h"
#include "platform/cdparanoia.h"
#include "platform/pcmconvert.h"

#include <QFile>
#include <QTemporaryDir>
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

TEST(CdParanoia, TruncatedBinShortensTheDisc)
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
    // The disc ends with the last whole sector; track 3 starts at the end.
    const int starts[] = {0, 100, 150, 150};
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(o.lib.CR_GetTocEntry(i).StartSector, starts[i]) << i;
    EXPECT_TRUE(Rip(o.lib, 0, 99) == image.trackBytes(1));
    EXPECT_TRUE(Rip(o.lib, 100, 149) == image.data.mid(100 * 2352, 50 * 2352));
    int32_t size = 0;
    EXPECT_EQ(o.lib.CR_OpenRipper(&size, 150, 149), kCrFailure);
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
