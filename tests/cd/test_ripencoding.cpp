// MP3 rips use the LAME options: each option set is mapped onto the stream
// encoder, a tone is encoded with the real libmp3lame, and the frames that
// come out are read back from their headers.
#include "cd/lamecoder.h"
#include "cd/ripencoding.h"
#include "platform/lameenc.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <set>

namespace {

// Two seconds of a tone with a little noise, 16-bit stereo or mono.
QByteArray Tone(int channels)
{
    // Two seconds at 44100 frames a second is 88200 frames; each frame appends the same 16-bit
    // little-endian value once per channel, so stereo gives 352800 bytes and mono 176400.
    QByteArray pcm;
    // A linear congruential step seeded with 1, so every run feeds the encoder the same input.
    unsigned noise = 1;
    for (int i = 0; i < 44100 * 2; ++i) {
        noise = noise * 1103515245u + 12345u;
        // The sine peaks at 12000 and the noise adds 0 to 1999 (the top bits modulo 2000), so v
        // stays between -12000 and 13999 and fits the qint16 cast.
        const double v = 12000 * std::sin(2 * M_PI * 440 * i / 44100.0) + static_cast<int>(noise >> 20) % 2000;
        for (int c = 0; c < channels; ++c) {
            char b[2];
            qToLittleEndian<qint16>(static_cast<qint16>(v), b);
            pcm.append(b, 2);
        }
    }
    return pcm;
}

// Runs the coder through its whole stream: InitStream, the full chunks, a shorter last chunk,
// DeinitStream for what the encoder still holds, InfoTag, then CloseStream, with each step
// expected to return 0.
QByteArray Encode(TLameCoder &coder, const QByteArray &pcm)
{
    EXPECT_EQ(coder.InitStream(), 0u);
    // One buffer of the coder's stated size is reused for every call; produced says how many of
    // its bytes each call filled.
    QByteArray out(static_cast<qsizetype>(coder.OutputBufferSize()), '\0');
    QByteArray mp3;
    // The chunk is counted in bytes: SamplesPerChunk 16-bit samples at two bytes each.
    const qsizetype chunk = 2 * static_cast<qsizetype>(coder.SamplesPerChunk());
    qsizetype at = 0;
    for (; at + chunk <= pcm.size(); at += chunk) {
        quint32 produced = 0;
        EXPECT_EQ(coder.EncodeChunk(pcm.constData() + at, out.data(), produced), 0u);
        mp3.append(out.constData(), produced);
    }
    quint32 produced = 0;
    // Only a leftover shorter than a full chunk goes through EncodeLastChunk, and its length is
    // given in 16-bit samples, not bytes; if the tone divides evenly this step is skipped.
    if (at < pcm.size()) {
        EXPECT_EQ(coder.EncodeLastChunk(pcm.constData() + at, static_cast<quint32>((pcm.size() - at) / 2), out.data(),
                                        produced),
                  0u);
        mp3.append(out.constData(), produced);
    }
    // DeinitStream overwrites produced with the bytes it flushed, which go after the audio frames.
    EXPECT_EQ(coder.DeinitStream(out.data(), produced), 0u);
    mp3.append(out.constData(), produced);
    quint32 tag = 0;
    EXPECT_EQ(coder.InfoTag(out.data(), tag), 0u);
    // The tag replaces exactly as many bytes as it has, so the frame offsets after it do not move
    // and Frames can still walk from offset 0.
    mp3.replace(0, tag, QByteArray(out.constData(), tag));
    coder.CloseStream();
    return mp3;
}

// One frame header's fields as Frames decodes them.
struct Frame {
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int channelMode = 0; // 0 stereo, 1 joint, 2 dual, 3 mono
    bool crc = false;
    bool original = false;
    bool copyright = false;
};

// The frames of an MPEG layer III stream, read from their headers.
QList<Frame> Frames(const QByteArray &mp3)
{
    // Indexed by the header's 4-bit bitrate field; 0 and 15 are refused below, so only entries 1
    // to 14 are ever read.
    static const int rates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int rates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int freqs1[] = {44100, 48000, 32000};
    QList<Frame> frames;
    qsizetype at = 0;
    // Walks from offset 0, so the stream must begin with a frame header; the first bytes that are
    // not one end the list.
    while (at + 4 <= mp3.size()) {
        const auto *h = reinterpret_cast<const unsigned char *>(mp3.constData() + at);
        // The first byte and the mask check the sync bits and the layer III code; anything else
        // stops the walk.
        if (h[0] != 0xFF || (h[1] & 0xE6) != 0xE2)
            return frames;
        const bool mpeg1 = h[1] & 0x08;
        const int index = h[2] >> 4;
        const int freq = (h[2] >> 2) & 3;
        if (index == 0 || index == 15 || freq == 3)
            return frames;
        Frame f;
        f.bitrate = mpeg1 ? rates1[index] : rates2[index];
        // The MPEG-2 rates are half the MPEG-1 ones, so an index that means 44100 in MPEG-1 gives
        // 22050.
        f.sampleRate = mpeg1 ? freqs1[freq] : freqs1[freq] / 2;
        f.channelMode = h[3] >> 6;
        // The protection bit is 0 when a CRC follows the header, hence the negation.
        f.crc = !(h[1] & 1);
        f.copyright = h[3] & 0x08;
        f.original = h[3] & 0x04;
        frames.append(f);
        // Frame length plus the padding bit: at 128 kbit/s and 44100 Hz, 144 * 128 * 1000 / 44100
        // is 417 in integer division, or 418 with padding; MPEG-2 uses 72 because its frames hold
        // half the samples.
        at += (mpeg1 ? 144 : 72) * f.bitrate * 1000 / f.sampleRate + ((h[2] >> 1) & 1);
    }
    return frames;
}

} // namespace

// Each case changes TMP3Settings, checks the text DescribeRipEncoding gives for the set-up coder,
// encodes the tone and reads the headers; the first frame holds the Info or Xing tag, so the
// checks read audio frames from index 1 on.
TEST(RipEncoding, TheLameOptionsShapeTheMp3)
{
    struct Case {
        const char *name;
        std::function<void(TMP3Settings &)> set;
        std::function<void(const QList<Frame> &, const QByteArray &)> check;
        const char *description;
    };
    const Case cases[] = {
        {"defaults", [](TMP3Settings &) {},
         [](const QList<Frame> &f, const QByteArray &mp3) {
             EXPECT_TRUE(mp3.mid(0, 200).contains("Info")) << "a constant-bitrate information tag";
             for (const Frame &x : f.mid(1))
                 EXPECT_EQ(x.bitrate, 128);
             EXPECT_EQ(f.at(1).channelMode, 1);
             EXPECT_FALSE(f.at(1).crc);
             EXPECT_TRUE(f.at(1).original);
         },
         "128 kbps, joint stereo"},
        {"VBR", [](TMP3Settings &s) { s.VbrEnabled = true; s.VbrQuality = 2; s.Bitrate = 32; },
         [](const QList<Frame> &f, const QByteArray &mp3) {
             EXPECT_TRUE(mp3.mid(0, 200).contains("Xing")) << "a variable-bitrate tag";
             std::set<int> rates;
             for (const Frame &x : f.mid(1))
                 rates.insert(x.bitrate);
             // More than one distinct bitrate shows the frames vary; Bitrate 32 becomes the lower
             // bound in the description's 32-320 range.
             EXPECT_GT(rates.size(), 1u);
         },
         "VBR quality 2 (32-320 kbps), joint stereo"},
        {"ABR", [](TMP3Settings &s) { s.VbrEnabled = true; s.UseABR = true; s.ABRTargetBitrate = 192; s.Bitrate = 32; },
         [](const QList<Frame> &f, const QByteArray &) {
             double sum = 0;
             for (const Frame &x : f.mid(1))
                 sum += x.bitrate;
             // The mean over the audio frames must fall within 40 of the target, so between 152
             // and 232 kbit/s.
             EXPECT_NEAR(sum / (f.size() - 1), 192, 40);
         },
         "ABR 192 kbps (32-320), joint stereo"},
        {"CBR 256 stereo CRC, copy and copyright",
         [](TMP3Settings &s) { s.Bitrate = 256; s.Mode = 0; s.Crc = true; s.Flags = Copy | Copyright; },
         [](const QList<Frame> &f, const QByteArray &) {
             EXPECT_EQ(f.at(1).bitrate, 256);
             EXPECT_EQ(f.at(1).channelMode, 0);
             EXPECT_TRUE(f.at(1).crc);
             // Flags holding Copy leaves the original bit clear, where the default case has it
             // set.
             EXPECT_FALSE(f.at(1).original);
             EXPECT_TRUE(f.at(1).copyright);
         },
         "256 kbps, stereo, CRC"},
        {"mono", [](TMP3Settings &s) { s.Mode = 3; s.Bitrate = 64; },
         [](const QList<Frame> &f, const QByteArray &) {
             EXPECT_EQ(f.at(1).channelMode, 3);
             EXPECT_EQ(f.at(1).bitrate, 64);
         },
         "64 kbps, mono"},
        {"resampled, high quality, filters",
         [](TMP3Settings &s) {
             s.Resampling = 2; // 22.05 kHz
             s.Bitrate = 64;
             s.Optimization = 2;
             s.LowpassEnabled = true;
             s.LowpassFreq = 8;
             s.HighpassEnabled = true;
             s.HighpassFreq = 0.1;
         },
         [](const QList<Frame> &f, const QByteArray &) { EXPECT_EQ(f.at(1).sampleRate, 22050); },
         "64 kbps, joint stereo, resampled to 22.05 kHz, quality 2, lowpass 8 kHz, highpass 0.1 kHz"},
        {"-q wins, no filters", [](TMP3Settings &s) { s.Optimization = 1; s.qLevel = 0; s.DisableFiltering = true; },
         [](const QList<Frame> &f, const QByteArray &) { EXPECT_EQ(f.at(1).bitrate, 128); },
         "128 kbps, joint stereo, quality 0, no filters"},
    };
    for (const Case &c : cases) {
        TMP3Settings settings;
        c.set(settings);
        // A new coder for each case, so no option from an earlier case carries over.
        TLameCoder coder(LameEncLibrary());
        // As the rip sets it up: the format first, then the options.
        const bool mono = RipOutputFormat(settings) == MONO44100;
        coder.SetMode(mono ? TLameMode::MONO : TLameMode::STEREO);
        ApplyMp3Settings(coder, settings);
        EXPECT_EQ(DescribeRipEncoding(coder), QString::fromLatin1(c.description)) << c.name;
        const QByteArray mp3 = Encode(coder, Tone(mono ? 1 : 2));
        const QList<Frame> frames = Frames(mp3);
        // More than 20 frames guards the f.at(1) reads; two seconds give about 76 frames at these
        // rates.
        ASSERT_GT(frames.size(), 20) << c.name;
        c.check(frames, mp3);
    }
}

TEST(RipEncoding, OptionsRipsCannotUseAreNamed)
{
    TMP3Settings s;
    // Default settings name nothing; the three options set here come back named, in this order.
    EXPECT_TRUE(UnusedRipOptions(s).isEmpty());
    s.CustomOptions = QStringLiteral("--preset insane");
    s.ATHControl = 2;
    s.NoShort = true;
    EXPECT_EQ(UnusedRipOptions(s), (QStringList{QStringLiteral("custom options"), QStringLiteral("ATH control"),
                                                QStringLiteral("no short blocks")}));
}
