/*
 * Checks TLameCoder against the library from LameEncLibrary: how its settings are laid into the
 * 331-byte TBeConfig record by InitStream or BuildConfig, how Assign copies them, how output names
 * follow input names, and that one coder can encode streams one after another.
 */
#include "cd/lamecoder.h"
#include "platform/lameenc.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {
QByteArray ConfigBytes(const TLameCoder &coder)
{
    // Copies the raw record, so each comparison covers the whole record byte for byte.
    return QByteArray(reinterpret_cast<const char *>(&coder.Config()), sizeof(TBeConfig));
}

QByteArray Record(const std::vector<quint32> &fields)
{
    // Fields are written as little-endian 32-bit words from the start; every byte past the listed
    // ones stays zero.
    QByteArray bytes(331, '\0');
    for (size_t i = 0; i < fields.size(); ++i)
        qToLittleEndian<quint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}
} // namespace

TEST(LameCoder, FreshComponentBuildsTheDefaultRecord)
{
    TLameCoder coder(LameEncLibrary());
    EXPECT_EQ(coder.DefaultExt(), QStringLiteral(".mp3"));
    EXPECT_EQ(ConfigBytes(coder), QByteArray(331, '\0')); // nothing before InitStream
    ASSERT_EQ(coder.InitStream(), 0u);
    const QByteArray expected =
        Record({256, 1, 331, 44100, 0, 0, 128, 320, 0, 1, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 4});
    EXPECT_EQ(ConfigBytes(coder), expected);
    EXPECT_GT(coder.SamplesPerChunk(), 0u);
    EXPECT_GT(coder.OutputBufferSize(), 0u);
    EXPECT_EQ(coder.CloseStream(), 0u);
}

TEST(LameCoder, SettingsReachTheRecordAndAssignCopiesThem)
{
    TLameCoder a(LameEncLibrary());
    a.SetSampleRate(22050);
    a.SetMode(TLameMode::MONO);
    a.SetBitrate(64);
    a.SetMaxBitrate(160);
    a.SetQuality(HIGH_QUALITY);
    a.SetPrivate(1);
    a.SetCRC(0);
    a.SetCopyright(7);
    a.SetOriginal(-1);
    a.SetEnableVBR(1);
    a.SetVBRQuality(2);
    a.SetInputFiles({QStringLiteral("x.wav")});
    a.BuildConfig();
    EXPECT_EQ(ConfigBytes(a), Record({256, 1, 331, 22050, 0, 3, 64, 160, 2, 1, 0, 0, 1, 0, 7, 0xFFFFFFFF, 1, 1, 2}));

    TLameCoder b(LameEncLibrary());
    // Assign copies the settings but not the input file list, as checked below.
    b.Assign(a);
    b.BuildConfig();
    EXPECT_EQ(ConfigBytes(b), ConfigBytes(a));
    EXPECT_TRUE(b.InputFiles().isEmpty());
}

TEST(LameCoder, EnableVbrDrivesTheHeaderFlagAndModeReadsBack)
{
    TLameCoder coder(LameEncLibrary());
    coder.SetWriteVBRHeader(1);
    coder.SetEnableVBR(0);
    // SetEnableVBR sets the header flag too, overriding the earlier SetWriteVBRHeader(1).
    EXPECT_EQ(coder.WriteVBRHeader(), 0);
    coder.SetEnableVBR(1);
    EXPECT_EQ(coder.WriteVBRHeader(), 1);
    for (TLameMode mode : {TLameMode::STEREO, TLameMode::JSTEREO, TLameMode::DUALCHANNEL, TLameMode::MONO}) {
        coder.SetMode(mode);
        EXPECT_EQ(coder.Mode(), mode);
    }
}

TEST(LameCoder, OutputFilesFollowInputFiles)
{
    TLameCoder coder(LameEncLibrary());
    // Only the last extension is replaced by .mp3; a name without one gets .mp3 appended, and dots
    // in folder names are left alone.
    coder.SetInputFiles({QStringLiteral("/music/a.wav"), QStringLiteral("/my.folder/b"),
                         QStringLiteral("c d.tar.aiff")});
    EXPECT_EQ(coder.OutputFiles(), (QStringList{QStringLiteral("/music/a.mp3"), QStringLiteral("/my.folder/b.mp3"),
                                                QStringLiteral("c d.tar.mp3")}));
}

TEST(LameCoder, EncodesStreamsOneAfterAnother)
{
    TLameCoder coder(LameEncLibrary());
    EXPECT_GE(coder.LameVersion().MajorVersion(), 3);
    // The second mode opens a new stream on the same coder after the first one was closed.
    for (TLameMode mode : {TLameMode::STEREO, TLameMode::MONO}) {
        coder.SetMode(mode);
        ASSERT_EQ(coder.InitStream(), 0u);
        const quint32 samples = coder.SamplesPerChunk();
        std::vector<int16_t> in(samples);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
        std::vector<uint8_t> out(coder.OutputBufferSize());
        quint32 total = 0;
        for (int chunk = 0; chunk < 50; ++chunk) {
            // Starting at 99999 shows that EncodeChunk overwrites the length it reports.
            quint32 length = 99999;
            ASSERT_EQ(coder.EncodeChunk(in.data(), out.data(), length), 0u);
            EXPECT_LE(length, coder.OutputBufferSize());
            total += length;
        }
        quint32 length = 0;
        // DeinitStream returns what the encoder still holds, and those bytes count toward the
        // total.
        ASSERT_EQ(coder.DeinitStream(out.data(), length), 0u);
        total += length;
        EXPECT_EQ(coder.CloseStream(), 0u);
        // 128 kbit/s for 50 × 1152 frames at 44.1 kHz is about 20.9 kB.
        EXPECT_NEAR(total, 20900, 1500);
        // A closed stream is gone.
        EXPECT_NE(coder.CloseStream(), 0u);
    }
}
