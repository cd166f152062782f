// Verified rips of generated disc images: the read offset moves a track's
// sound (silence beyond the disc's edges) and its checksums with it; test
// and copy keeps a track only when both reads agree, and catches a sector
// that reads differently each time.
#include "cd/cdrip.h"
#include "cd/ripchecksums.h"
#include "support/discimage.h"
#include "support/imagerip.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct VerifyRip : ImageRip {
    explicit VerifyRip(const QList<DiscTrack> &tracks) : ImageRip(tracks) { rip->SetWriteWAV(false); }
    // Track n's bytes moved by `offset` samples, silence beyond the disc.
    QByteArray shifted(int n, int offset) const
    {
        const qint64 from = qint64(image.trackStarts.at(n - 1)) * 2352 + qint64(offset) * 4;
        const qint64 size = qint64(image.trackStarts.at(n) - image.trackStarts.at(n - 1)) * 2352;
        QByteArray out(size, '\0');
        for (qint64 i = 0; i < size; ++i) {
            const qint64 at = from + i;
            if (at >= 0 && at < image.data.size())
                out[i] = image.data.at(at);
        }
        return out;
    }
};

} // namespace

TEST(VerifiedRip, TheReadOffsetMovesTheSoundAndItsChecksums)
{
    VerifyRip r({{40}, {30}, {35}});
    // Samples in and past a sector; past the disc's start and end (the
    // first and last tracks), the missing samples are silence.
    const struct {
        int track;
        int offset;
    } cases[] = {{2, 0}, {2, 6}, {2, -6}, {2, 667}, {2, -1200}, {1, -30}, {1, 700}, {3, 30}, {3, -590}, {3, 2000}};
    for (const auto &c : cases) {
        r.rip->SetReadOffset(c.offset);
        const QString name = r.file(QStringLiteral("t%1_%2.pcm").arg(c.track).arg(c.offset));
        r.rip->RipTrack(static_cast<quint16>(c.track), name);
        ASSERT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete) << c.track << " " << c.offset;
        const QByteArray expected = r.shifted(c.track, c.offset);
        const QByteArray got = ReadAll(name);
        ASSERT_EQ(got.size(), expected.size()) << c.track << " " << c.offset;
        EXPECT_TRUE(got == expected) << c.track << " " << c.offset;
        // The checksums are those of the moved sound, with the disc's edges
        // left out of the first and last tracks' AccurateRip sums.
        TTrackChecksums sums;
        sums.Start(expected.size() / 4, c.track == 1, c.track == 3);
        sums.Add(reinterpret_cast<const uint8_t *>(expected.constData()), static_cast<size_t>(expected.size()));
        const TTrackVerification &v = r.rip->LastVerification();
        EXPECT_TRUE(v.checksummed);
        EXPECT_FALSE(v.tested);
        EXPECT_EQ(v.crc32, Crc32Update(0, expected.constData(), static_cast<size_t>(expected.size())));
        EXPECT_EQ(v.accurateRipV1, sums.AccurateRipV1()) << c.track << " " << c.offset;
        EXPECT_EQ(v.accurateRipV2, sums.AccurateRipV2()) << c.track << " " << c.offset;
        EXPECT_EQ(v.peak, sums.Peak());
        EXPECT_GT(v.peak, 0);
    }
}

TEST(VerifiedRip, TestAndCopyKeepsATrackOnlyWhenBothReadsAgree)
{
    VerifyRip r({{40}, {30}});
    r.rip->SetTestAndCopy(true);
    r.rip->SetWriteWAV(true);
    const QString name = r.file(QStringLiteral("Track2.wav"));
    r.rip->RipTrack(2, name);
    ASSERT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete);
    const TTrackVerification ok = r.rip->LastVerification();
    EXPECT_TRUE(ok.tested);
    EXPECT_EQ(ok.testCrc32, ok.crc32);
    EXPECT_EQ(ok.crc32, Crc32Update(0, r.image.trackBytes(2).constData(), r.image.trackBytes(2).size()));
    EXPECT_TRUE(WavData(ReadAll(name)) == r.image.trackBytes(2));

    // A sector that reads alike within a read but not from one read to the
    // next: paranoia cannot tell, test and copy can.
    r.lib.SimulateUnstableSectors(r.drive, {r.image.trackStarts.at(1) + 12});
    const QString second = r.file(QStringLiteral("Again.wav"));
    try {
        r.rip->RipTrack(2, second);
        ADD_FAILURE() << "a track whose reads differ was reported as ripped";
    } catch (const ECDRIPError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The test and copy reads differ"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(DamagedFileName(second))) << e.message().toStdString();
    }
    EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Unstable);
    const TTrackVerification bad = r.rip->LastVerification();
    EXPECT_TRUE(bad.tested);
    EXPECT_NE(bad.testCrc32, bad.crc32);
    // The copy is kept for the user to judge, never under the track's name.
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(DamagedFileName(second)));

    // Without test and copy the unstable sector passes unnoticed: one read.
    r.rip->SetTestAndCopy(false);
    r.rip->RipTrack(2, r.file(QStringLiteral("Once.wav")));
    EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete);
    EXPECT_FALSE(r.rip->LastVerification().tested);
}
