// FLAC rips against the real libcdio-paranoia over generated images, the
// real libFLAC encoding, and the reference `flac` and `metaflac` tools
// reading the result back.
#include "cd/cdrip.h"
#include "cd/flacwriter.h"
#include "platform/flacenc.h"
#include "support/discimage.h"
#include "support/imagerip.h"
#include "settings/partfile.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}

QStringList Leftovers(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".kx-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Standard output of a tool that must succeed.
QByteArray Tool(const QString &name, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(program.isEmpty()) << name.toStdString() << " is needed (scripts/setup installs it)";
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << name.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The sound of a FLAC file as the reference decoder gives it: 16-bit
// little-endian interleaved samples.
QByteArray DecodedFlac(const QString &flac)
{
    return Tool(QStringLiteral("flac"), {QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("-c"),
                                         QStringLiteral("--force-raw-format"), QStringLiteral("--endian=little"),
                                         QStringLiteral("--sign=signed"), flac});
}

QStringList FlacTags(const QString &flac)
{
    return QString::fromUtf8(Tool(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), flac}))
        .split(u'\n', Qt::SkipEmptyParts);
}

struct FlacRip : ImageRip {
    TLibFlacEncoder encoder;

    explicit FlacRip(const QList<DiscTrack> &tracks, const QString &folder = {}) : ImageRip(tracks, 0, folder)
    {
        rip->SetFlacEncoder(&encoder);
        rip->SetWriteWAV(true);
    }
    QString ripError(quint16 track, const QString &name)
    {
        try {
            rip->RipTrack(track, name);
        } catch (const ECDRIPError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

} // namespace

// The FLAC rip decodes to exactly the WAV rip's sound, with the same
// checksums, whatever the level and the read offset; the level is the one
// asked for (levels 0 to 2 code blocks of 1152 samples, 3 to 8 of 4096).
TEST(FlacRip, DecodesToTheWavRipsSoundAtEveryLevelAndOffset)
{
    FlacRip r(QList<DiscTrack>{{75}, {75 * 12 + 31}, {90}});
    struct Case { int level; int offset; const char *blockSize; };
    for (const Case c : {Case{5, 0, "4096"}, Case{0, 0, "1152"}, Case{8, 0, "4096"}, Case{5, 667, "4096"},
                         Case{2, -1234, "1152"}}) {
        const QString what = QStringLiteral("level %1 offset %2").arg(c.level).arg(c.offset);
        r.rip->SetReadOffset(c.offset);
        r.rip->SetWriteFLAC(false);
        r.rip->RipTrack(2, r.file(QStringLiteral("Track2.wav")));
        const QByteArray wavSound = WavData(ReadAll(r.file(QStringLiteral("Track2.wav"))));
        const TTrackVerification wavSums = r.rip->LastVerification();
        ASSERT_EQ(wavSound.size(), (75 * 12 + 31) * 2352) << what.toStdString();

        r.rip->SetWriteFLAC(true);
        r.rip->SetFlacLevel(c.level);
        // The name asked for is the WAV one: the rip gives it the FLAC extension.
        r.rip->RipTrack(2, r.file(QStringLiteral("Track2.wav")));
        const QString flac = r.file(QStringLiteral("Track2.flac"));
        EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Complete);
        EXPECT_EQ(r.rip->LastRipFile(), flac);
        ASSERT_TRUE(ReadAll(flac).startsWith("fLaC")) << what.toStdString();
        EXPECT_TRUE(DecodedFlac(flac) == wavSound) << what.toStdString();
        // Checksums are of the sound, not of the file.
        EXPECT_EQ(r.rip->LastVerification().crc32, wavSums.crc32) << what.toStdString();
        EXPECT_EQ(r.rip->LastVerification().accurateRipV2, wavSums.accurateRipV2) << what.toStdString();
        // The header got the final length and the MD5 of the sound; `flac -t` checks it.
        const QStringList info = QString::fromLatin1(
            Tool(QStringLiteral("metaflac"), {QStringLiteral("--show-total-samples"), QStringLiteral("--show-channels"),
                                              QStringLiteral("--show-sample-rate"), QStringLiteral("--show-bps"),
                                              QStringLiteral("--show-min-blocksize"), flac}))
                                     .split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(info, (QStringList{QString::number((75 * 12 + 31) * 588), QStringLiteral("2"),
                                     QStringLiteral("44100"), QStringLiteral("16"), QString::fromLatin1(c.blockSize)}))
            << what.toStdString();
        Tool(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), flac});
        // A seek point every ten seconds: players can jump in the track.
        const QByteArray blocks = Tool(QStringLiteral("metaflac"), {QStringLiteral("--list"),
                                                                    QStringLiteral("--block-type=SEEKTABLE"), flac});
        EXPECT_TRUE(blocks.contains("seek points: 2")) << blocks.toStdString();
    }
    EXPECT_EQ(Leftovers(r.dir.path()), QStringList());
}

TEST(FlacRip, CarriesTheTrackNamesAsVorbisComments)
{
    FlacRip r(QList<DiscTrack>{{75}, {75}});
    r.rip->SetWriteFLAC(true);
    TTrackTags tags;
    tags.title = QStringLiteral("Blüte = Frühling");
    tags.artist = QStringLiteral("Ärzte");
    tags.album = QStringLiteral("Album");
    tags.albumArtist = QStringLiteral("Various");
    tags.year = QStringLiteral("1997-03-14");
    tags.genre = QStringLiteral("Rock");
    tags.track = 2;
    tags.trackTotal = 2;
    tags.releaseId = QStringLiteral("f0e1d2c3-0000-4000-8000-000000000001");
    r.rip->SetTrackTags(tags);
    r.rip->RipTrack(2, r.file(QStringLiteral("Track2.flac")));
    EXPECT_EQ(FlacTags(r.file(QStringLiteral("Track2.flac"))),
              (QStringList{QStringLiteral("TITLE=Blüte = Frühling"), QStringLiteral("ARTIST=Ärzte"),
                           QStringLiteral("ALBUM=Album"), QStringLiteral("ALBUMARTIST=Various"),
                           QStringLiteral("TRACKNUMBER=2"), QStringLiteral("TRACKTOTAL=2"),
                           QStringLiteral("DATE=1997-03-14"), QStringLiteral("GENRE=Rock"),
                           QStringLiteral("MUSICBRAINZ_ALBUMID=f0e1d2c3-0000-4000-8000-000000000001")}));
    // What is not known is left out; no names at all, no comments.
    TTrackTags some;
    some.title = QStringLiteral("Only a title");
    some.track = 1;
    r.rip->SetTrackTags(some);
    r.rip->RipTrack(1, r.file(QStringLiteral("Track1.flac")));
    EXPECT_EQ(FlacTags(r.file(QStringLiteral("Track1.flac"))),
              (QStringList{QStringLiteral("TITLE=Only a title"), QStringLiteral("TRACKNUMBER=1")}));
    r.rip->SetTrackTags(TTrackTags());
    r.rip->RipTrack(1, r.file(QStringLiteral("Track1.flac")));
    EXPECT_EQ(FlacTags(r.file(QStringLiteral("Track1.flac"))), QStringList());
    EXPECT_TRUE(DecodedFlac(r.file(QStringLiteral("Track1.flac"))) == r.image.trackBytes(1));
}

// However a FLAC rip ends early, nothing is left at the name (an older
// file there stays) and no temporary file remains.
TEST(FlacRip, ACancelledOrFailedRipLeavesNoFile)
{
    enum class End { Cancel, ImageCut, DiskFull };
    for (End end : {End::Cancel, End::ImageCut, End::DiskFull}) {
        SmallFileSystem fs(96 * 1024);
        if (end == End::DiskFull && !fs.mounted()) {
            std::printf("the full-disk case needs root to mount a small tmpfs: not run\n");
            continue;
        }
        // The image lives outside the small file system; the rip goes into it.
        QTemporaryDir imageDir;
        FlacRip r(QList<DiscTrack>{{75}, {75 * 4}}, imageDir.path());
        r.rip->SetWriteFLAC(true);
        const QString folder = end == End::DiskFull ? fs.path() : r.dir.path();
        const QString name = QDir(folder).filePath(QStringLiteral("Track2.flac"));
        WriteFile(name, "old");
        bool ended = false;
        r.rip->OnEndTrack = [&](QObject *, quint16) { ended = true; };
        QString error;
        switch (end) {
        case End::Cancel: {
            int chunks = 0;
            r.rip->OnProgress = [&](QObject *, quint16) {
                if (++chunks == 3)
                    r.rip->Cancel();
            };
            r.rip->RipTrack(2, name);
            EXPECT_TRUE(ended);
            EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Cancelled);
            break;
        }
        case End::ImageCut:
            ASSERT_TRUE(QFile::resize(r.image.bin, 200LL * 2352));
            EXPECT_EQ(r.ripError(2, name), QStringLiteral("The image ends at 00:01 of the track's 00:04, so it was not saved."));
            EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::CutShort);
            EXPECT_FALSE(ended);
            break;
        case End::DiskFull:
            fs.fill();
            EXPECT_EQ(r.ripError(2, name), QStringLiteral("Write error"));
            EXPECT_EQ(r.rip->LastRipOutcome(), TRipOutcome::Failed);
            EXPECT_FALSE(ended);
            break;
        }
        EXPECT_EQ(ReadAll(name), QByteArray("old")) << int(end);
        EXPECT_EQ(Leftovers(folder), QStringList()) << int(end);
        EXPECT_EQ(r.rip->LastRipFile(), QString()) << int(end);
    }
}

// The writer takes the rip's pieces as they come: a frame split between two
// pieces, and a piece smaller than a frame, still encode to the same sound.
TEST(FlacWriter, PiecesOfAnySizeMakeTheSameStream)
{
    QTemporaryDir dir;
    QByteArray sound(4 * 10000, '\0');
    for (int i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<char>((i * 7919) >> 3);
    TLibFlacEncoder encoder;
    const QString name = dir.filePath(QStringLiteral("pieces.flac"));
    {
        PartFile out(name);
        ASSERT_TRUE(out.create());
        TFlacWriter writer(encoder);
        writer.Begin({2, 44100, 5, 10000}, TTrackTags(), out);
        const auto *data = reinterpret_cast<const uint8_t *>(sound.constData());
        size_t at = 0;
        for (size_t piece : {size_t(1), size_t(2), size_t(5), size_t(4093), size_t(3)}) {
            writer.Add(data + at, piece);
            at += piece;
        }
        writer.Add(data + at, static_cast<size_t>(sound.size()) - at);
        writer.End();
        ASSERT_TRUE(out.finish());
        ASSERT_TRUE(out.putInPlace());
    }
    EXPECT_TRUE(DecodedFlac(name) == sound);
}
