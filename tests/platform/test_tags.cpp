// Tags through TagLib in the tag module: written into real MP3, WAV and AIFF
// files, looked at in the files' own bytes, read back, and carried from a
// source to its converted output.
#include "platform/tagfiles.h"
#include "support/lamefixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TTrackTags Sample()
{
    TTrackTags t;
    t.title = QStringLiteral("Björk's \"Jóga\"");
    t.artist = QStringLiteral("Björk");
    t.album = QStringLiteral("Homogenic");
    t.albumArtist = QStringLiteral("Björk");
    t.year = QStringLiteral("1997");
    t.genre = QStringLiteral("Electronic");
    t.track = 2;
    t.trackTotal = 10;
    t.releaseId = QStringLiteral("4f1f5a4b-0000-4000-8000-000000000001");
    t.recordingId = QStringLiteral("4f1f5a4b-0000-4000-8000-000000000002");
    t.releaseTrackId = QStringLiteral("4f1f5a4b-0000-4000-8000-000000000003");
    t.artistId = QStringLiteral("4f1f5a4b-0000-4000-8000-000000000004");
    t.albumArtistId = QStringLiteral("4f1f5a4b-0000-4000-8000-000000000004");
    t.discId = QStringLiteral("lwHl8fGzJyLXQR33ug60E8jhf4k-");
    return t;
}

// A short tone in each format, made by sox and lame.
struct Files {
    QTemporaryDir dir;
    QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QString aiff = dir.filePath(QStringLiteral("tone.aiff"));
    QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    Files()
    {
        EXPECT_TRUE(MakeTone(wav, 0.5));
        EXPECT_TRUE(MakeTone(aiff, 0.5));
        EXPECT_EQ(RunProgram(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, mp3}).exitCode, 0);
    }
};

} // namespace

TEST(Tags, Mp3GetsId3v24WithMusicBrainzIdsAsTxxx)
{
    Files f;
    const QByteArray before = ReadAll(f.mp3);
    QString error;
    // Written to a name that says nothing of the format, as a temporary file.
    const QString part = f.dir.filePath(QStringLiteral(".kx-abc.part"));
    ASSERT_TRUE(QFile::copy(f.mp3, part));
    ASSERT_TRUE(TagFileWriter().WriteTags(part, TTagFormat::Mp3, Sample(), &error)) << error.toStdString();
    const QByteArray bytes = ReadAll(part);
    ASSERT_TRUE(bytes.startsWith(QByteArray("ID3\x04\x00", 5))) << "an ID3v2.4 tag at the start";
    for (const char *frame : {"TIT2", "TPE1", "TALB", "TPE2", "TRCK", "TDRC", "TCON", "TXXX"})
        EXPECT_TRUE(bytes.contains(frame)) << frame;
    for (const char *description : {"MusicBrainz Album Id", "MusicBrainz Artist Id", "MusicBrainz Album Artist Id",
                                    "MusicBrainz Release Track Id", "MusicBrainz Disc Id"})
        EXPECT_TRUE(bytes.contains(description)) << description;
    EXPECT_TRUE(bytes.contains(QByteArray("2/10")));
    // The audio is untouched behind the tag.
    EXPECT_TRUE(bytes.endsWith(before.mid(before.indexOf(char(0xFF)))));
    TTrackTags read;
    ASSERT_TRUE(ReadTags(part, &read, &error)) << error.toStdString();
    EXPECT_EQ(read, Sample());
    // mpg123 still decodes it without complaint.
    const ProgramRun decode = RunProgram(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-t"), part});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.output.isEmpty()) << decode.output.toStdString();

    // New tags replace the old ones whole.
    TTrackTags fewer;
    fewer.title = QStringLiteral("Other");
    ASSERT_TRUE(TagFileWriter().WriteTags(part, TTagFormat::Mp3, fewer, &error));
    ASSERT_TRUE(ReadTags(part, &read, &error));
    EXPECT_EQ(read, fewer);
}

TEST(Tags, WavGetsListInfoAndKeepsItsSound)
{
    Files f;
    const QByteArray before = ReadAll(f.wav);
    QString error;
    ASSERT_TRUE(TagFileWriter().WriteTags(f.wav, TTagFormat::Wav, Sample(), &error)) << error.toStdString();
    const QByteArray bytes = ReadAll(f.wav);
    const qsizetype list = bytes.indexOf("LIST");
    ASSERT_GE(list, 0);
    EXPECT_EQ(bytes.mid(list + 8, 4), QByteArray("INFO"));
    for (const char *field : {"INAM", "IART", "IPRD", "ICRD", "IGNR", "IPRT"})
        EXPECT_GT(bytes.indexOf(field, list), list) << field;
    // The RIFF size covers the new chunks; the sound is where it was.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), static_cast<quint32>(bytes.size() - 8));
    const qsizetype data = before.indexOf("data");
    EXPECT_EQ(bytes.mid(data, before.size() - data), before.mid(data));
    TTrackTags read;
    ASSERT_TRUE(ReadTags(f.wav, &read, &error)) << error.toStdString();
    EXPECT_EQ(read, Sample());
}

TEST(Tags, ConvertedFilesCarryTheirSourcesTags)
{
    Files f;
    QString error;
    // WAV and AIFF encoded to MP3; MP3 decoded to WAV. The outputs are
    // fresh files of the encoder with no tags of their own.
    ASSERT_TRUE(TagFileWriter().WriteTags(f.wav, TTagFormat::Wav, Sample(), &error)) << error.toStdString();
    TTrackTags aiffTags = Sample();
    aiffTags.title = QStringLiteral("From AIFF");
    ASSERT_TRUE(TagFileWriter().WriteTags(f.aiff, TTagFormat::Aiff, aiffTags, &error)) << error.toStdString();
    TTrackTags mp3Tags = Sample();
    mp3Tags.title = QStringLiteral("From MP3");
    ASSERT_TRUE(TagFileWriter().WriteTags(f.mp3, TTagFormat::Mp3, mp3Tags, &error)) << error.toStdString();
    struct Case {
        QString source;
        QStringList lameArgs;
        TTrackTags expected;
    };
    const QString out = f.dir.filePath(QStringLiteral("out.part"));
    const Case cases[] = {
        {f.wav, {QStringLiteral("--quiet"), QStringLiteral("-t")}, Sample()},
        {f.aiff, {QStringLiteral("--quiet")}, aiffTags},
        {f.mp3, {QStringLiteral("--quiet"), QStringLiteral("--decode")}, mp3Tags},
    };
    for (const Case &c : cases) {
        QFile::remove(out);
        // lame's own tag options are left out: the copy is what tags the output.
        ASSERT_EQ(
            RunProgram(QStringLiteral("lame"), c.lameArgs + QStringList{QStringLiteral("--id3v2-only"), c.source, out})
                .exitCode,
            0)
            << c.source.toStdString();
        ASSERT_TRUE(CopyTags(c.source, out, &error)) << error.toStdString();
        TTrackTags read;
        ASSERT_TRUE(ReadTags(out, &read, &error)) << error.toStdString();
        EXPECT_EQ(read, c.expected) << c.source.toStdString();
    }
    // A source without tags leaves the output as the encoder made it.
    ASSERT_TRUE(MakeTone(f.dir.filePath(QStringLiteral("plain.wav")), 0.2));
    ASSERT_EQ(RunProgram(QStringLiteral("lame"),
                         {QStringLiteral("--quiet"), f.dir.filePath(QStringLiteral("plain.wav")), out})
                  .exitCode,
              0);
    const QByteArray encoded = ReadAll(out);
    EXPECT_TRUE(CopyTags(f.dir.filePath(QStringLiteral("plain.wav")), out, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(out), encoded);
    // What is not audio is refused with a reason.
    QFile text(f.dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just text\n");
    text.close();
    EXPECT_FALSE(CopyTags(text.fileName(), out, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not an MP3, WAV or AIFF"))) << error.toStdString();
    EXPECT_FALSE(CopyTags(f.wav, text.fileName(), &error));
}
