/*
 * Tests the CD ripping component from two sides: first over the real library with a generated disc
 * image as its drive, then over a scripted library and a recording MP3 encoder, so each rule can
 * be driven chunk by chunk. Each integration test builds an ImageRip, sets output options, calls
 * RipTrack and checks the written bytes, the outcome, the events raised and that no temporary file
 * is left. The scripted tests build a ScriptedRip, fill the library's chunk script, then call
 * RipTrack or RipSectors and inspect what the fakes recorded. The scripted library numbers every
 * byte it hands out, so the Counting helper can state exactly which bytes must reach the encoder
 * or the file.
 */
#include "cd/cdrip.h"
#include "platform/lameenc.h"
#include "support/discimage.h"
#include "support/imagerip.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as an empty array, so checks on a missing file compare
// against an empty QByteArray.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Temporary files of rips left in `dir`.
QStringList Leftovers(const QString &dir)
{
    // Temporary names start with a dot, so Hidden is needed; System also lists broken links and
    // other special entries.
    return QDir(dir).entryList({QStringLiteral(".kx-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// The ASSERTs leave only this helper on failure, but the test is still marked as failed.
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

// The message of the error RipTrack raises, or "no error".
QString RipError(TCDRIP &rip, quint16 track, const QString &name)
{
    // Only ECDRIPError is caught; any other exception escapes and fails the test.
    try {
        rip.RipTrack(track, name);
    } catch (const ECDRIPError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// WAV header fields are little-endian: offset 4 holds the RIFF size, 22 the channels, 24 the rate,
// 28 the byte rate, 32 the block size and 40 the data size.
quint32 U32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 U16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// A ripping component over the real library with a generated image as its drive.
} // namespace

TEST(CDRIP, ListsTracksOfTheDisc)
{
    ImageRip r({{100}, {120, false, 30}, {60, true}}, 45);
    ASSERT_EQ(r.rip->TrackCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TTrack &t = r.rip->Track(i);
        // Names are zero-padded to two digits; the format string holds only while the disc has
        // fewer than ten tracks.
        EXPECT_EQ(r.rip->TrackName(i), QStringLiteral("Track0%1").arg(i + 1));
        EXPECT_EQ(t.TrackNumber, i + 1);
        EXPECT_EQ(t.StartSector, r.image.trackStarts.at(i));
        EXPECT_EQ(t.EndSector, r.image.trackStarts.at(i + 1) - 1);
    }
    EXPECT_EQ(r.rip->Track(0).TrackType, QStringLiteral("Audio"));
    EXPECT_EQ(r.rip->Track(2).TrackType, QStringLiteral("Data"));
    // Jitter correction starts on, and the parameters passed to the library show it as -1 rather
    // than 1.
    EXPECT_TRUE(r.rip->JitterCorrect());
    EXPECT_EQ(r.rip->Params().JitterCorrection, -1);
}

TEST(CDRIP, PcmAndWavRipsHoldTheTrackSectorsAndAHeaderThatMatches)
{
    ImageRip r({{90}, {1000, false, 20}, {75}}, 30);
    int ended = 0;
    r.rip->OnEndTrack = [&](QObject *, quint16 n) { ended = n; };
    // A file the rip replaces keeps its permissions.
    WriteFile(r.file(QStringLiteral("Track2.wav")), "old");
    const QByteArray wavName = QFile::encodeName(r.file(QStringLiteral("Track2.wav")));
    // The existing file gets mode 0640 so the test can check that the rip's replacement keeps it.
    ASSERT_EQ(::chmod(wavName.constData(), 0640), 0);
    // Both jitter settings must give the same bytes, since the image reads without jitter.
    for (bool jitter : {true, false}) {
        r.rip->SetJitterCorrect(jitter);
        r.rip->SetWriteWAV(false);
        r.rip->RipTrack(2, r.file(QStringLiteral("Track2.pcm")));
        EXPECT_EQ(ended, 2);
        EXPECT_TRUE(ReadAll(r.file(QStringLiteral("Track2.pcm"))) == r.image.trackBytes(2));
        r.rip->SetWriteWAV(true);
        r.rip->RipTrack(2, r.file(QStringLiteral("Track2.wav")));
        const QByteArray wav = ReadAll(r.file(QStringLiteral("Track2.wav")));
        // 1000 sectors of 2352 bytes give 2352000 data bytes after the 44-byte header, 2352044 in
        // all.
        ASSERT_EQ(wav.size(), 44 + 1000 * 2352);
        // The header counts every sector of the track: 1000 × 2352 bytes.
        EXPECT_TRUE(wav.left(44) == WavHeader(2, 44100, 2352000));
        EXPECT_EQ(U32(wav, 40), 2352000u);
        // The RIFF size counts everything after its own 8 bytes: 2352000 + 36 = 2352036.
        EXPECT_EQ(U32(wav, 4), 2352036u);
        EXPECT_TRUE(wav.mid(44) == r.image.trackBytes(2));
        struct stat info {};
        ASSERT_EQ(::stat(wavName.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(Leftovers(r.dir.path()), QStringList());
}

TEST(CDRIP, EveryOutputFormatGivesItsChannelsAndRate)
{
    ImageRip r(QList<DiscTrack>{{150}});
    struct Case { TOutputFormat format; int channels; int rate; TLameMode mode; };
    const Case cases[] = {
        {STEREO44100, 2, 44100, TLameMode::STEREO}, {MONO44100, 1, 44100, TLameMode::MONO},
        {STEREO22050, 2, 22050, TLameMode::STEREO}, {MONO22050, 1, 22050, TLameMode::MONO},
        {STEREO11025, 2, 11025, TLameMode::STEREO}, {MONO11025, 1, 11025, TLameMode::MONO},
    };
    r.rip->SetWriteWAV(true);
    for (const Case &c : cases) {
        r.rip->SetOutputFormat(c.format);
        EXPECT_EQ(r.rip->Params().OutputFormat, c.format);
        // Choosing a format also sets the MP3 coder's mode and rate at once, before any rip.
        EXPECT_EQ(r.coder.Mode(), c.mode);
        EXPECT_EQ(r.coder.SampleRate(), static_cast<quint32>(c.rate));
        const QString name = r.file(QStringLiteral("f%1.wav").arg(c.format));
        r.rip->RipTrack(1, name);
        const QByteArray wav = ReadAll(name);
        // A sector holds 588 stereo frames at 44100 Hz; for MONO11025 this is 150 × 588 / 4 × 1 ×
        // 2 = 44100 bytes.
        const quint32 bytes = 150u * 588 / (44100 / c.rate) * c.channels * 2;
        ASSERT_EQ(wav.size(), 44 + static_cast<int>(bytes)) << c.format;
        EXPECT_TRUE(wav.left(44) == WavHeader(c.channels, c.rate, bytes));
        EXPECT_EQ(U16(wav, 22), c.channels);
        EXPECT_EQ(U32(wav, 24), static_cast<quint32>(c.rate));
        EXPECT_EQ(U32(wav, 28), static_cast<quint32>(c.channels * c.rate * 2));
        EXPECT_EQ(U16(wav, 32), c.channels * 2);
    }
}

TEST(CDRIP, Mp3RipDecodesToTheTrackLength)
{
    const QString mpg123 = QStandardPaths::findExecutable(QStringLiteral("mpg123"));
    // The decode check needs the mpg123 program on the path; without it the test fails here.
    ASSERT_FALSE(mpg123.isEmpty());
    ImageRip r(QList<DiscTrack>{{60}, {75 * 8}});
    for (TOutputFormat format : {STEREO44100, MONO22050}) {
        r.rip->SetOutputFormat(format);
        r.rip->SetEncode(true);
        r.rip->SetWriteWAV(true);
        const QString pcmName = r.file(QStringLiteral("Track2.pcm"));
        r.rip->RipTrack(2, pcmName);
        // With encoding on, the .pcm name given is only a base: the MP3 goes to the same name with
        // the .mp3 extension and no .pcm file is made.
        EXPECT_FALSE(QFile::exists(pcmName));
        const QString mp3 = r.file(QStringLiteral("Track2.mp3"));
        ASSERT_TRUE(QFile::exists(mp3));
        // Even with WriteWAV on, the MP3 is not wrapped in a RIFF header.
        EXPECT_NE(ReadAll(mp3).left(4), QByteArray("RIFF"));
        const QString decoded = r.file(QStringLiteral("decoded.wav"));
        QProcess p;
        p.start(mpg123, {QStringLiteral("-q"), QStringLiteral("-w"), decoded, mp3});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0);
        const QByteArray wav = ReadAll(decoded);
        ASSERT_GT(wav.size(), 44);
        const int channels = OutputChannels(format);
        const int rate = OutputSampleRate(format);
        EXPECT_EQ(U16(wav, 22), channels);
        EXPECT_EQ(U32(wav, 24), static_cast<quint32>(rate));
        const qint64 frames = (wav.size() - 44) / (2 * channels);
        // 75 × 8 sectors are 8 seconds, so the decoded stream should hold 8 × rate frames per
        // channel.
        const qint64 expected = 8LL * rate;
        // A first, looser bound of 1152 samples, the length of one MPEG-1 Layer III frame, reports
        // how far off the length is before the exact check.
        EXPECT_LE(std::abs(frames - expected), 1152) << format << " frames " << frames;
        // With the information tag the decoder cuts the stream to the exact length.
        EXPECT_EQ(frames, expected) << format;
    }
}

TEST(CDRIP, CancelLeavesTheOldFileAndNoPartialFile)
{
    ImageRip r(QList<DiscTrack>{{75 * 4}});
    r.rip->SetWriteWAV(true);
    for (bool mp3 : {false, true}) {
        r.rip->SetEncode(mp3);
        const QString name = r.file(mp3 ? QStringLiteral("Track1.mp3") : QStringLiteral("Track1.wav"));
        WriteFile(name, "old");
        int progress = 0;
        bool ended = false;
        // Cancel is called from the third progress event, so the rip stops part-way through the
        // track.
        r.rip->OnProgress = [&](QObject *, quint16) {
            if (++progress == 3)
                r.rip->Cancel();
        };
        r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
        // For the MP3 pass the .wav name is still passed; the output goes to Track1.mp3.
        r.rip->RipTrack(1, r.file(QStringLiteral("Track1.wav")));
        // A cancelled track still ends, as cancelled.
        EXPECT_TRUE(ended) << mp3;
        EXPECT_EQ(progress, 3) << mp3;
        EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Cancelled) << mp3;
        EXPECT_EQ(ReadAll(name), QByteArray("old")) << mp3;
        EXPECT_EQ(Leftovers(r.dir.path()), QStringList()) << mp3;

        // A cancel before the next rip does not stop it; the whole track
        // replaces the old file.
        r.rip->OnProgress = nullptr;
        // This cancel comes before the rip starts, and the rip must reset it and run to the end.
        r.rip->Cancel();
        r.rip->RipTrack(1, r.file(QStringLiteral("Track1.wav")));
        EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete) << mp3;
        if (mp3)
            EXPECT_GT(ReadAll(name).size(), 4000);
        else
            EXPECT_TRUE(ReadAll(name) == WavHeader(2, 44100, 300 * 2352) + r.image.trackBytes(1));
    }
}

// A track takes its name only while the name holds what it held when the
// rip was planned: a file another program put there during the rip (or put
// over the file the rip was to replace) stays, the rip fails saying so, and
// no temporary file is left. The rip of a name that still holds the planned
// file replaces it.
TEST(CDRIP, ATrackNeverReplacesAFileAnotherProgramPutAtItsName)
{
    ImageRip r(QList<DiscTrack>{{75 * 2}});
    r.rip->SetWriteWAV(true);
    const QString name = r.file(QStringLiteral("Track1.wav"));
    const struct {
        const char *name;
        bool before; // a file the rip is to replace holds the name
        bool meddle; // another program puts its file there during the rip
        QByteArray after;
    } cases[] = {
        {"a free name taken meanwhile", false, true, "theirs"},
        {"the planned file replaced meanwhile", true, true, "theirs"},
        {"the planned file left alone", true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(name);
        if (c.before)
            WriteFile(name, "old");
        // The holder is taken before the rip, so it records whichever file, or none, held the name
        // when the rip was planned.
        const NameHolder planned = HolderOfName(name);
        r.rip->OnProgress = [&](QObject *, quint16) {
            // The swap happens once per rip: after it the name already reads "theirs", so later
            // progress events leave it.
            if (c.meddle && ReadAll(name) != "theirs") {
                // The new file is written beside the name and then renamed over it, so the name
                // never reads as half written.
                WriteFile(name + QStringLiteral(".x"), "theirs");
                // Removal must succeed only when a planned file was there; with a free name there
                // is nothing to remove.
                ASSERT_TRUE(QFile::remove(name) || !c.before);
                ASSERT_TRUE(QFile::rename(name + QStringLiteral(".x"), name));
            }
        };
        QString error = QStringLiteral("no error");
        try {
            r.rip->RipTrack(1, name, planned);
        } catch (const ECDRIPError &e) {
            error = e.message();
        }
        if (c.meddle) {
            EXPECT_EQ(error, name + QStringLiteral(" was changed by another program during the rip; the new copy "
                                                   "was discarded."));
            EXPECT_EQ(ReadAll(name), c.after);
        } else {
            EXPECT_EQ(error, QStringLiteral("no error"));
            EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete);
            EXPECT_TRUE(ReadAll(name) == WavHeader(2, 44100, 150 * 2352) + r.image.trackBytes(1));
        }
        EXPECT_EQ(Leftovers(r.dir.path()), QStringList());
    }
}

TEST(CDRIP, AnImageCutInsideTheTrackSavesNothing)
{
    ImageRip r(QList<DiscTrack>{{75}, {200}});
    r.rip->SetWriteWAV(true);
    // The disc goes bad after its table of contents was read.
    ASSERT_TRUE(QFile::resize(r.image.bin, 150LL * 2352));
    bool ended = false;
    r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
    for (bool mp3 : {false, true}) {
        r.rip->SetEncode(mp3);
        const QString name = r.file(mp3 ? QStringLiteral("Track2.mp3") : QStringLiteral("Track2.wav"));
        WriteFile(name, "old");
        // Track 2 is 200 sectors (00:02); the image holds 75 of them.
        EXPECT_EQ(RipError(*r.rip, 2, r.file(QStringLiteral("Track2.wav"))),
                  QStringLiteral("The image ends at 00:01 of the track's 00:02, so it was not saved."));
        EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::CutShort);
        // A track cut short raises no end-of-track event.
        EXPECT_FALSE(ended);
        EXPECT_EQ(ReadAll(name), QByteArray("old")) << mp3;
        EXPECT_EQ(Leftovers(r.dir.path()), QStringList()) << mp3;
    }
    // The part before the cut still rips.
    r.rip->SetEncode(false);
    r.rip->RipTrack(1, r.file(QStringLiteral("Track1.wav")));
    EXPECT_TRUE(ended);
}

// Sectors that cannot be read are silence in place: the track keeps its
// length and what could be read, but it is no clean copy, so it is kept
// beside the track's name (an earlier clean rip there stays) and the rip is
// an error that names the places.
TEST(CDRIP, UnreadableSectorsKeepADamagedCopyBesideTheTrack)
{
    ImageRip r(QList<DiscTrack>{{75}, {300}, {75}});
    const int start = r.image.trackStarts.at(1);
    // The three bad sectors lie at offsets 80, 81 and 225 within track 2.
    const QList<int32_t> bad = {start + 80, start + 81, start + 225};
    r.lib.SimulateUnreadableSectors(r.lib.FindDrive(r.image.cue), bad);
    r.rip->SetWriteWAV(true);
    QByteArray expected = r.image.trackBytes(2);
    for (int32_t s : bad)
        expected.replace((s - start) * 2352, 2352, QByteArray(2352, '\0'));
    bool ended = false;
    r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
    WriteFile(r.file(QStringLiteral("Track2.wav")), "clean");
    const QString damaged = r.file(QStringLiteral("Track2 (damaged).wav"));
    // Offsets 80 and 81 fall in second 1 and 225 / 75 = 3 in second 3, giving two places for three
    // sectors.
    EXPECT_EQ(RipError(*r.rip, 2, r.file(QStringLiteral("Track2.wav"))),
              QStringLiteral("3 sectors unreadable at 00:01, 00:03; they are silence in the copy kept as ") + damaged
                  + u'.');
    EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Damaged);
    EXPECT_EQ(r.rip->UnreadableSectors(), bad);
    EXPECT_EQ(r.rip->LastRipFile(), damaged);
    EXPECT_FALSE(ended);
    // The earlier clean file at the track's own name is left as it was.
    EXPECT_EQ(ReadAll(r.file(QStringLiteral("Track2.wav"))), QByteArray("clean"));
    EXPECT_TRUE(ReadAll(damaged) == WavHeader(2, 44100, static_cast<quint32>(expected.size())) + expected);
    // A second damaged rip takes a new name rather than replace the first.
    r.rip->SetEncode(true);
    // With encoding on, the damaged copy takes the free name "Track2 (damaged).mp3", as the .mp3
    // extension does not clash with the damaged .wav.
    EXPECT_NE(RipError(*r.rip, 2, r.file(QStringLiteral("Track2.wav"))), QStringLiteral("no error"));
    EXPECT_EQ(r.rip->LastRipFile(), r.file(QStringLiteral("Track2 (damaged).mp3")));
    r.rip->SetEncode(false);
    EXPECT_NE(RipError(*r.rip, 2, r.file(QStringLiteral("Track2.wav"))), QStringLiteral("no error"));
    // The damaged .wav name is now taken, so the next damaged WAV gets the suffix "(2)".
    EXPECT_EQ(r.rip->LastRipFile(), r.file(QStringLiteral("Track2 (damaged) (2).wav")));
    EXPECT_TRUE(ReadAll(damaged) == WavHeader(2, 44100, static_cast<quint32>(expected.size())) + expected);
    EXPECT_EQ(Leftovers(r.dir.path()), QStringList());
    // The damaged MP3 has the track's length.
    QProcess decoder;
    // mpg123 with -s writes raw samples to standard output, so its size is the decoded length in
    // bytes.
    decoder.start(QStringLiteral("mpg123"),
                  {QStringLiteral("-q"), QStringLiteral("-s"), r.file(QStringLiteral("Track2 (damaged).mp3"))});
    ASSERT_TRUE(decoder.waitForFinished(60000));
    // 300 sectors × 2352 bytes = 705600, the same length as the damaged WAV's data.
    EXPECT_EQ(decoder.readAllStandardOutput().size(), expected.size());

    // A track with no readable sector at all leaves nothing.
    QList<int32_t> all;
    // Every sector of track 3, from its start up to the start of the next entry, is marked
    // unreadable.
    for (int s = r.image.trackStarts.at(2); s < r.image.trackStarts.at(3); ++s)
        all.append(s);
    r.lib.SimulateUnreadableSectors(r.lib.FindDrive(r.image.cue), all);
    EXPECT_EQ(RipError(*r.rip, 3, r.file(QStringLiteral("Track3.wav"))),
              QStringLiteral("No sector of the track could be read, so it was not saved."));
    EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Unreadable);
    EXPECT_EQ(r.rip->LastRipFile(), QString());
    EXPECT_EQ(QDir(r.dir.path()).entryList({QStringLiteral("Track3*")}), QStringList());
    // The rest of the disc still rips clean.
    r.rip->RipTrack(1, r.file(QStringLiteral("Track1.wav")));
    EXPECT_TRUE(ended);
    // A clean rip clears the list left by the earlier damaged rips.
    EXPECT_TRUE(r.rip->UnreadableSectors().isEmpty());
}

TEST(CDRIP, AFullDiskLeavesNoFileAndTheOldOneIntact)
{
    struct Case {
        bool mp3;
        bool filled; // full before the rip starts, or from part-way through the track
    };
    // Each case gets its own small file system and component, so one case's full disk does not
    // carry over into the next.
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        // The file system holds 64 KiB, far below the 600 × 2352 = 1411200 bytes of the track's
        // PCM.
        SmallFileSystem fs(64 * 1024);
        // The test is skipped where the small file system cannot be mounted.
        SKIP_UNLESS_MOUNTED(fs);
        ImageRip r(QList<DiscTrack>{{600}});
        r.rip->SetWriteWAV(true);
        r.rip->SetEncode(c.mp3);
        bool ended = false;
        r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
        const QString name = fs.file(c.mp3 ? QStringLiteral("Track1.mp3") : QStringLiteral("Track1.wav"));
        WriteFile(name, "old");
        if (c.filled)
            fs.fill();
        EXPECT_EQ(RipError(*r.rip, 1, fs.file(QStringLiteral("Track1.wav"))), QStringLiteral("Write error"))
            << c.mp3 << c.filled;
        EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Failed);
        EXPECT_FALSE(ended);
        // After the write error the component is no longer ripping, so it can start another rip.
        EXPECT_FALSE(r.rip->Ripping());
        EXPECT_EQ(ReadAll(name), QByteArray("old")) << c.mp3 << c.filled;
        EXPECT_EQ(Leftovers(fs.path()), QStringList()) << c.mp3 << c.filled;
    }
}

TEST(CDRIP, ErrorsOfARipAreReportedAndLeaveTheComponentUsable)
{
    ImageRip r({{75}, {40, true}});
    bool ended = false;
    r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
    r.rip->SetWriteWAV(true);
    // A folder that is a file cannot be made; a missing one is.
    WriteFile(r.file(QStringLiteral("plain")), "file");
    // A file named "plain" sits where a folder is needed, so the track's path cannot be made.
    const QString underFile = r.file(QStringLiteral("plain/Track1.wav"));
    EXPECT_EQ(RipError(*r.rip, 1, underFile), QStringLiteral("Cannot create file ") + underFile);
    EXPECT_FALSE(ended);
    // Missing folders along the path are made for the rip.
    EXPECT_EQ(RipError(*r.rip, 1, r.file(QStringLiteral("new/folder/Track1.wav"))), QStringLiteral("no error"));
    // 44 + 75 × 2352 = 176444 bytes.
    EXPECT_EQ(ReadAll(r.file(QStringLiteral("new/folder/Track1.wav"))).size(), 44 + 75 * 2352);
    ended = false;
    // Only a regular file is ever replaced, never a folder or a pipe.
    const QString folder = r.file(QStringLiteral("Folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(RipError(*r.rip, 1, folder), QStringLiteral("Cannot create file ") + folder);
    const QString fifo = r.file(QStringLiteral("Fifo.wav"));
    // A named pipe at the track's name must be refused and left in place, not opened and written.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(RipError(*r.rip, 1, fifo), QStringLiteral("Cannot create file ") + fifo);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(RipError(*r.rip, 2, r.file(QStringLiteral("Track2.wav"))),
              QStringLiteral("Track 2 is a data track and cannot be ripped as audio."));
    EXPECT_FALSE(QFile::exists(r.file(QStringLiteral("Track2.wav"))));
    // The image has two tracks, so track 3 is out of range.
    EXPECT_EQ(RipError(*r.rip, 3, r.file(QStringLiteral("Track3.wav"))), QStringLiteral("Track 3 is not on the disc."));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(r.rip->Ripping());
    EXPECT_EQ(Leftovers(r.dir.path()), QStringList());
    // The library's ripper was closed each time.
    r.rip->RipTrack(1, r.file(QStringLiteral("Track1.wav")));
    EXPECT_TRUE(ended);
    EXPECT_EQ(ReadAll(r.file(QStringLiteral("Track1.wav"))).size(), 44 + 75 * 2352);
}

// ---- The component's own rules, over a scripted library ----

namespace {

// One scripted read: the result code CR_RipChunk returns and how many bytes it delivers.
struct Chunk {
    int32_t result;
    int32_t bytes;
};

// A fake library driven by public fields: failure switches, two discs selectable by drive index,
// and a queue of chunks returned one per read, with what the component sends recorded for the
// tests.
class ScriptedLibrary final : public ICDRipLibrary {
public:
    bool initFails = false;
    bool paramsFail = false;
    bool refuseParams = false;
    bool openFails = false;
    int drives = 2;
    int active = 0;
    // Each disc's last entry only marks the end of its last track: disc 0 has tracks at 0, 100 and
    // 250 ending at 399, disc 1 one track from 0 to 76.
    QList<QList<TTocEntry>> discs{{{0, 0x10, 1, {}}, {100, 0x14, 2, {}}, {250, 0x10, 3, {}}, {400, 0x10, 0xAA, {}}},
                                  {{0, 0x10, 1, {}}, {77, 0x10, 0xAA, {}}}};
    // Scripts end with result 4, the same code an exhausted queue returns.
    std::deque<Chunk> chunks;
    int32_t bufferSize = 1000;
    int opened = 0;
    int closed = 0;
    QList<TCDRomParams> setParams;
    QList<QPair<int, int>> ranges;
    // A running byte counter carried across chunks and rips, wrapping at 256, so output bytes show
    // exactly which reads they came from.
    uint8_t next = 0;

    int32_t CR_GetCDRipVersion() override { return 111; }
    int32_t CR_Init() override { return initFails ? 1 : 0; }
    int32_t CR_GetCDROMParameters(TCDRomParams *p) override
    {
        if (paramsFail)
            return 1;
        // Fields not set below hold filler bytes rather than zero.
        std::memset(p, 0xEE, sizeof(*p));
        // The speed depends on the drive index, so drive 1 reports 53.
        p->Speed = 52 + active;
        const uint8_t table[13] = {14, 5, 1, 1, 1, 0x10, 0x20, 0, 0, 1, 0, 0, 0};
        std::memcpy(p->DriveTable, table, 13);
        // Depends on the drive index too; the construction test expects MONO22050 for drive 1.
        p->OutputFormat = static_cast<uint8_t>(2 + active);
        // The drive reports jitter correction off, yet a new component shows it on, so the
        // component sets its own value.
        p->JitterCorrection = 0;
        return 0;
    }
    int32_t CR_SetCDROMParameters(const TCDRomParams *p) override
    {
        setParams.append(*p);
        return refuseParams ? 1 : 0;
    }
    int32_t CR_GetActiveCDROM() override { return active; }
    int32_t CR_SetActiveCDROM(int32_t i) override
    {
        if (i < 0 || i >= drives)
            return 1;
        active = i;
        return 0;
    }
    int32_t CR_ReadToc() override { return 0; }
    // The track count leaves out the final end entry.
    int32_t CR_GetNumTocEntries() override { return static_cast<int32_t>(discs[active].size()) - 1; }
    TTocEntry CR_GetTocEntry(int32_t i) override { return discs[active].at(i); }
    int32_t CR_OpenRipper(int32_t *size, int32_t first, int32_t last) override
    {
        // The requested range is recorded even when opening fails.
        ranges.append({first, last});
        if (openFails)
            return 1;
        ++opened;
        *size = bufferSize;
        return 0;
    }
    // Called as each chunk is read, on the thread that reads.
    std::function<void()> duringChunk;
    // Fills the buffer with the running counter, not sector data, so tests compare the output
    // against Counting.
    int32_t CR_RipChunk(uint8_t *buffer, int32_t *bytes) override
    {
        if (duringChunk)
            duringChunk();
        if (chunks.empty()) {
            *bytes = 0;
            return 4;
        }
        const Chunk c = chunks.front();
        chunks.pop_front();
        for (int i = 0; i < c.bytes; ++i)
            buffer[i] = next++;
        *bytes = c.bytes;
        return c.result;
    }
    // The second position is -1, which the jitter list shows as its unsigned 32-bit value.
    int32_t CR_GetLastJitterErrorPosition(int32_t *a, int32_t *b) override
    {
        *a = 1234;
        *b = -1;
        return 0;
    }
    int32_t CR_GetPercentCompleted() override { return chunks.empty() ? 100 : 50; }
    int32_t CR_GetNumberOfJitterErrors() override { return 7; }
    int32_t CR_CloseRipper() override
    {
        ++closed;
        return 0;
    }
};

// Records what the component hands to the encoder.
class RecordingEncoder final : public ILameEncLibrary {
public:
    QByteArray input;
    int encodeCalls = 0;
    int deinitCalls = 0;
    int closeCalls = 0;
    uint32_t beVersion(TBeVersion *v) override
    {
        std::memset(v, 0, sizeof(*v));
        return 0;
    }
    uint32_t beInitStream(const TBeConfig *, uint32_t *samples, uint32_t *size, TBeStream *s) override
    {
        *samples = 100; // 200-byte chunks
        *size = 64;
        *s = 5;
        return 0;
    }
    // Called before each encoder call, on the thread that encodes.
    std::function<void()> beforeEncode;
    uint32_t beEncodeChunk(TBeStream, uint32_t samples, const int16_t *in, uint8_t *out, uint32_t *len) override
    {
        if (beforeEncode)
            beforeEncode();
        ++encodeCalls;
        // samples × 2 bytes, matching the 16-bit input.
        input.append(reinterpret_cast<const char *>(in), samples * 2);
        out[0] = 'E';
        *len = 1;
        return 0;
    }
    uint32_t beDeinitStream(TBeStream, uint8_t *out, uint32_t *len) override
    {
        ++deinitCalls;
        out[0] = 'F';
        out[1] = 'F';
        *len = 2;
        return 0;
    }
    uint32_t beCloseStream(TBeStream) override
    {
        ++closeCalls;
        return 0;
    }
    uint32_t beInfoTag(TBeStream, uint8_t *out, uint32_t *len) override
    {
        out[0] = 'T';
        *len = 1;
        return 0;
    }
};

// The component over the scripted library, with an MP3 encoder that records.
struct ScriptedRip {
    QTemporaryDir dir;
    ScriptedLibrary lib;
    RecordingEncoder enc;
    TLameCoder coder{enc};
    TCDRIP rip{lib};

    // The component is given the recording coder, so encoding uses the fake encoder.
    ScriptedRip() { rip.SetCoder(&coder); }
};

// The bytes the scripted library hands out starting at counter value from, wrapped to a byte.
QByteArray Counting(int from, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(static_cast<char>((from + i) & 0xff));
    return b;
}

} // namespace

TEST(CDRIPRules, ConstructionCopiesTheDriveParametersAndSettersWriteThrough)
{
    ScriptedLibrary lib;
    lib.active = 1;
    TCDRIP rip(lib);
    EXPECT_EQ(rip.Version(), QStringLiteral("111"));
    // The component takes the library's active drive, here 1, and its one-track disc.
    EXPECT_EQ(rip.CDRomNum(), 1);
    EXPECT_EQ(rip.Speed(), 53);
    EXPECT_EQ(rip.OutputFormat(), MONO22050);
    EXPECT_EQ(rip.DriveTable().DriveType, PLEXTOR);
    EXPECT_EQ(rip.DriveTable().ReadMethod, READMMC3);
    EXPECT_EQ(rip.DriveTable().Density, 0x2010);
    EXPECT_EQ(rip.DriveTable().Atapi, 1);
    EXPECT_TRUE(rip.JitterCorrect());
    EXPECT_EQ(rip.Params().JitterCorrection, -1);
    ASSERT_EQ(rip.TrackCount(), 1);
    // The single track on disc 1 runs from 0 to 76, one before its end entry at 77.
    EXPECT_EQ(rip.Track(0).EndSector, 76);

    rip.SetJitterCorrect(false);
    EXPECT_EQ(rip.Params().JitterCorrection, 0);
    rip.SetOutputFormat(STEREO11025);
    EXPECT_EQ(rip.Params().OutputFormat, STEREO11025);
    // Read-outs are not written back.
    rip.SetSpeed(4);
    EXPECT_EQ(rip.Params().Speed, 53);

    // Switching drives and back leaves the tracks of the active drive.
    rip.SetCDRomNum(0);
    ASSERT_EQ(rip.TrackCount(), 3);
    EXPECT_EQ(rip.TrackName(2), QStringLiteral("Track03"));
    EXPECT_EQ(rip.Track(1).TrackType, QStringLiteral("Data"));
    EXPECT_EQ(rip.Track(2).StartSector, 250);
    EXPECT_EQ(rip.Track(2).EndSector, 399);
    EXPECT_FALSE(rip.JitterCorrect()); // keeps its value, and the drive gets it
    EXPECT_EQ(rip.Params().JitterCorrection, 0);
    rip.SetCDRomNum(1);
    EXPECT_EQ(rip.TrackCount(), 1);
    // An unknown drive keeps the current one but re-reads its disc.
    rip.SetCDRomNum(9);
    EXPECT_EQ(rip.CDRomNum(), 1);
    EXPECT_EQ(rip.TrackCount(), 1);
}

TEST(CDRIPRules, UnusableLibraryOrDriveLeavesAnEmptyComponent)
{
    ScriptedLibrary failing;
    failing.initFails = true;
    TCDRIP a(failing);
    // When init fails no disc is read, so the component lists no tracks.
    EXPECT_EQ(a.TrackCount(), 0);
    ScriptedLibrary noParams;
    noParams.paramsFail = true;
    TCDRIP b(noParams);
    // When parameters cannot be read, the drive table falls back to GENERIC with Atapi 0, yet the
    // disc on drive 0 is still listed.
    EXPECT_EQ(b.DriveTable().DriveType, GENERIC);
    EXPECT_EQ(b.DriveTable().Atapi, 0);
    EXPECT_EQ(b.TrackCount(), 3);
}

TEST(CDRIPRules, ChunksCarryOverToWholeEncoderChunks)
{
    ScriptedRip r;
    auto &[dir, lib, enc, coder, rip] = r;
    rip.SetEncode(true);
    rip.SetWriteWAV(true);
    // Two sectors of 294 bytes. 150 + 30 < 200: no encoder call until the
    // third chunk.
    rip.SetOutputFormat(MONO11025);
    // 150 + 30 = 180 is held back; with 390 more, 570 gives two 200-byte calls and leaves 170; the
    // last 18 make 188, sent in the final call.
    lib.chunks = {{0, 150}, {0, 30}, {0, 390}, {4, 18}};
    int progress = 0;
    rip.OnProgress = [&](QObject *, quint16) { ++progress; };
    // The track is encoded while it is read, on the reading thread: the
    // encoder is first called once the third chunk has been taken.
    enc.beforeEncode = [&] {
        if (enc.encodeCalls == 0) {
            EXPECT_EQ(lib.chunks.size(), 1u);
        }
    };
    rip.RipSectors(250, 251, dir.filePath(QStringLiteral("Track3.pcm")));
    EXPECT_EQ(rip.LastRipOutcome(), TRipOutcome::Complete);
    EXPECT_EQ(lib.ranges.last(), qMakePair(250, 251));
    // One progress event per chunk read, four in all.
    EXPECT_EQ(progress, 4);
    // 588 bytes: two whole chunks, then the 188 left over.
    EXPECT_EQ(enc.encodeCalls, 3);
    EXPECT_TRUE(enc.input == Counting(0, 588));
    EXPECT_EQ(enc.deinitCalls, 1);
    EXPECT_EQ(enc.closeCalls, 1);
    // The information tag takes the place of the first bytes.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("Track3.mp3"))), QByteArray("TEEFF"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Track3.pcm"))));
    EXPECT_EQ(lib.closed, 1);
    // The count is read back from the library after the rip.
    EXPECT_EQ(rip.JitterErrorCount(), 7);
}

TEST(CDRIPRules, ATrackNotReadToItsEndIsAnErrorAndSavesNothing)
{
    // Track 1 is sectors 0 to 99: 29400 bytes at 11025 Hz mono.
    struct Case {
        std::deque<Chunk> chunks;
        bool openFails;
        TRipOutcome outcome;
        const char *message;
        int progress;
    };
    const Case cases[] = {
        // Reading stops at the first chunk that cannot be read.
        {{{0, 10}, {1, 0}, {0, 10}, {4, 10}}, false, TRipOutcome::Unreadable,
         "Part of the track could not be read, so it was not saved.", 2},
        {{{0, 1000}, {4, 1000}}, false, TRipOutcome::CutShort,
         "The image ends at 00:00 of the track's 00:01, so it was not saved.", 2},
        {{}, true, TRipOutcome::NotStarted, "The track could not be read. Check that a disc is in the drive.", 0},
    };
    for (const Case &c : cases) {
        ScriptedRip r;
        auto &[dir, lib, enc, coder, rip] = r;
        rip.SetOutputFormat(MONO11025);
        bool ended = false;
        int progress = 0;
        rip.OnEndTrack = [&](QObject *, quint16) { ended = true; };
        rip.OnProgress = [&](QObject *, quint16) { ++progress; };
        for (bool mp3 : {false, true}) {
            rip.SetEncode(mp3);
            const QString name = dir.filePath(mp3 ? QStringLiteral("Track1.mp3") : QStringLiteral("Track1.pcm"));
            WriteFile(name, "old");
            // Each pass, WAV then MP3, gets a fresh copy of the script, so both read the same
            // chunks.
            lib.chunks = c.chunks;
            lib.openFails = c.openFails;
            progress = 0;
            EXPECT_EQ(RipError(rip, 1, dir.filePath(QStringLiteral("Track1.pcm"))), QString::fromLatin1(c.message));
            EXPECT_EQ(rip.LastRipOutcome(), c.outcome);
            EXPECT_EQ(progress, c.progress) << c.message;
            EXPECT_FALSE(ended);
            EXPECT_EQ(ReadAll(name), QByteArray("old")) << c.message;
            EXPECT_EQ(Leftovers(dir.path()), QStringList()) << c.message;
        }
        // Every ripper opened is closed, on failure too.
        EXPECT_EQ(lib.closed, lib.opened) << c.message;
        // Only the MP3 pass opens an encoder stream, and it is closed even though the rip failed.
        EXPECT_EQ(enc.closeCalls, c.openFails ? 0 : 1) << c.message;
    }
}

TEST(CDRIPRules, JitterIsListedAndSavedBesideACompleteTrack)
{
    QTemporaryDir dir;
    ScriptedLibrary lib;
    TCDRIP rip(lib);
    rip.SetOutputFormat(MONO11025);
    // A track that fails adds its positions to the list but writes no file.
    lib.chunks = {{3, 10}, {1, 0}};
    EXPECT_NE(RipError(rip, 1, dir.filePath(QStringLiteral("Track1.pcm"))), QStringLiteral("no error"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Track1jitt"))));
    lib.chunks = {{0, 100}, {3, 100}, {3, 4}, {4, 90}};
    rip.RipSectors(250, 250, dir.filePath(QStringLiteral("Track3.pcm")));
    EXPECT_EQ(rip.LastRipOutcome(), TRipOutcome::Complete);
    // The failed rip used up counter values 0 to 9; the next 294 bytes are one sector at
    // MONO11025.
    EXPECT_TRUE(ReadAll(dir.filePath(QStringLiteral("Track3.pcm"))) == Counting(10, 294));
    const QString line = QStringLiteral("1234 4294967295");
    // The list keeps the failed rip's position plus the two from this rip, three lines of "1234
    // 4294967295".
    EXPECT_EQ(rip.JitterPositions(), QStringList(3, line));
    // The jitter file sits beside the track, named from the track without its extension plus
    // "jitt", one CRLF-ended line per position.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("Track3jitt"))), QByteArray("1234 4294967295\r\n").repeated(3));
    EXPECT_EQ(Leftovers(dir.path()), QStringList());
}

// The calling thread keeps handling its events while a chunk is read, and
// hears of the rip's progress on its own thread: here the library's read
// waits for a timer of the calling thread, and the progress handler cancels.
TEST(CDRIPRules, TheCallingThreadHandlesEventsWhileAChunkIsRead)
{
    ScriptedRip r;
    auto &[dir, lib, enc, coder, rip] = r;
    rip.SetOutputFormat(MONO11025);
    QThread *const caller = QThread::currentThread();
    std::atomic<bool> ticked{false};
    int reads = 0;
    // Each read must run off the calling thread; the second read waits for a timer that only fires
    // if the calling thread keeps running its events.
    lib.duringChunk = [&] {
        EXPECT_NE(QThread::currentThread(), caller);
        // Bounded, so that a rip that reads on the calling thread fails
        // here rather than hangs.
        if (++reads == 2) {
            for (int i = 0; i < 5000 && !ticked; ++i)
                QThread::msleep(1);
        }
    };
    // A single-shot timer is delivered by the calling thread's event loop, so ticked becomes true
    // only if that loop runs during the rip.
    QTimer::singleShot(20, [&] { ticked = true; });
    QList<QThread *> progressThreads;
    rip.OnProgress = [&](QObject *, quint16) {
        progressThreads.append(QThread::currentThread());
        // Cancels from the first progress event after the timer has fired, so the rip stops before
        // its script ends.
        if (ticked)
            rip.Cancel();
    };
    lib.chunks = {{0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100}, {4, 100}};
    const QString name = dir.filePath(QStringLiteral("Track3.pcm"));
    rip.RipSectors(250, 251, name);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(rip.LastRipOutcome(), TRipOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(Leftovers(dir.path()), QStringList());
    ASSERT_FALSE(progressThreads.isEmpty());
    // Every progress event was delivered on the calling thread.
    EXPECT_EQ(progressThreads, QList<QThread *>(progressThreads.size(), caller));
    EXPECT_EQ(lib.closed, lib.opened);
}

TEST(CDRIPRules, RefusedParameters)
{
    QTemporaryDir dir;
    ScriptedLibrary lib;
    TCDRIP rip(lib);
    // The refusal is switched on after construction, so only the rip's own parameter write is
    // refused.
    lib.refuseParams = true;
    EXPECT_EQ(RipError(rip, 1, dir.filePath(QStringLiteral("Track1.wav"))),
              QStringLiteral("Invalid CD-ROM parameters"));
    // Refused parameters stop the rip before any ripper is opened.
    EXPECT_TRUE(lib.ranges.isEmpty());
    ASSERT_FALSE(lib.setParams.isEmpty());
    // The parameters sent before the refusal carried the component's jitter setting of -1.
    EXPECT_EQ(lib.setParams.last().JitterCorrection, -1);
}
