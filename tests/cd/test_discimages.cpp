/*
 * Checks that disc images are read into a TDiscModel as their sheets describe them. Each test
 * builds its images in a QTemporaryDir, either through DiscImage::write, which also returns the
 * expected track starts, pregap starts and sector bytes, or by writing hand-made sheets and data
 * with Write. ReadImage runs ReadDiscImage and gathers its flag, model and message, while
 * TImageDrive::Open both parses a sheet and serves its sectors, which ReadDisc pulls in one call.
 * Refused inputs are judged by how the error message starts and by one fragment of it, not by the
 * whole text.
 */
#include "cd/disc/discimagereader.h"
#include "cd/disc/imagedrive.h"
#include "support/discimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns the path even when the file cannot be opened, so it can feed ReadImage inline; a failed
// write then shows up as a failed read in the test that uses it.
QString Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Yields an empty array when the file cannot be opened, so a missing image fails a comparison
// instead of stopping the test.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bundles the three results of ReadDiscImage so a case can be checked after one call; ok starts
// false, so a default Read counts as refused.
struct Read {
    bool ok = false;
    TDiscModel disc;
    QString error;
};

// Only the file-name test passes its own options; every other call reads with the defaults.
Read ReadImage(const QString &path, const TDiscReadOptions &options = {})
{
    Read r;
    r.ok = ReadDiscImage(path, &r.disc, &r.error, options);
    return r;
}

void ExpectText(const TCdText &text, const char *title, const char *performer, const char *songwriter)
{
    EXPECT_EQ(text.title, QString::fromUtf8(title));
    EXPECT_EQ(text.performer, QString::fromUtf8(performer));
    EXPECT_EQ(text.songwriter, QString::fromUtf8(songwriter));
}

// Every sector of the image as the drive delivers it.
QByteArray ReadDisc(const TImageDrive &drive)
{
    // The buffer holds end() sectors of kDiscSectorBytes each, and read must report exactly end()
    // sectors; a short read leaves zeros that the caller's comparison with the image data then
    // catches.
    QByteArray all(static_cast<qsizetype>(drive.end()) * kDiscSectorBytes, '\0');
    EXPECT_EQ(drive.read(0, drive.end(), all.data()), drive.end());
    return all;
}

} // namespace

// Each way of keeping a disc puts the tracks, their pregaps and the hidden
// audio before track 1 where the sheet says, and reads back the same PCM.
TEST(DiscImages, EveryFormPlacesIndexesAndReadsBackTheDisc)
{
    const QList<DiscTrack> tracks{{100}, {120, false, 30}, {80, false, 15}};
    struct Case {
        DiscForm form;
        int hidden;
    };
    // Most forms put 40 hidden sectors before track 1; CueOtherBin and NrgTrackAtOnce are written
    // with none.
    const Case cases[] = {{DiscForm::Cue, 40},      {DiscForm::CueOtherBin, 0},     {DiscForm::CueFilePerTrack, 40},
                          {DiscForm::CueWave, 40},  {DiscForm::CueMotorola, 40},    {DiscForm::CuePregap, 40},
                          {DiscForm::Toc, 40},      {DiscForm::Nrg, 40},            {DiscForm::NrgOld, 40},
                          {DiscForm::NrgTrackAtOnce, 0}};
    for (const Case &c : cases) {
        // All forms share one loop, so a failure report names the form by its number.
        SCOPED_TRACE(static_cast<int>(c.form));
        QTemporaryDir dir;
        const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), tracks, c.hidden, c.form);
        QString error;
        const auto drive = TImageDrive::Open(image.sheet, &error);
        ASSERT_TRUE(drive) << error.toStdString();
        const TDiscModel &disc = drive->disc();
        ASSERT_EQ(disc.tracks.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(disc.tracks.at(i).number, i + 1);
            // trackStarts holds one entry more than there are tracks, its last being the lead-out,
            // so each length is the gap between consecutive starts and the lead-out is checked
            // against the final entry.
            EXPECT_EQ(disc.tracks.at(i).index01, image.trackStarts.at(i)) << i;
            EXPECT_EQ(disc.tracks.at(i).index00, image.pregapStarts.at(i)) << i;
            EXPECT_EQ(disc.tracks.at(i).length, image.trackStarts.at(i + 1) - image.trackStarts.at(i)) << i;
        }
        EXPECT_EQ(disc.leadout, image.trackStarts.last());
        EXPECT_EQ(drive->end(), disc.leadout);
        // Comparing whole arrays checks every sector, hidden audio and pregaps included, against
        // what write produced.
        EXPECT_TRUE(ReadDisc(*drive) == image.data);
    }
}

TEST(DiscImages, CueSheetKeepsCdTextRemAndMoreIndexes)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("a.bin")), QByteArray(300 * kDiscSectorBytes, '\1'));
    // Opens with a UTF-8 byte order mark that must be skipped before the first REM; TITLE is left
    // unquoted to check that all its words are kept.
    const QByteArray cue = "\xEF\xBB\xBFREM GENRE \"Progressive Rock\"\n"
                           "REM DATE 1979\n"
                           "CATALOG 0123456789012\n"
                           "PERFORMER \"Die \xC3\x84rzte\"\n"
                           "TITLE Unquoted Title Words\n"
                           "SONGWRITER \"Someone\"\n"
                           "FILE a.bin BINARY\n"
                           "  TRACK 01 AUDIO\n"
                           "    TITLE \"First\"\n"
                           "    PERFORMER \"Band\"\n"
                           "    SONGWRITER \"Writer\"\n"
                           "    ISRC USABC7900001\n"
                           "    INDEX 01 00:00:00\n"
                           "    INDEX 02 00:01:00\n"
                           "    POSTGAP 00:00:10\n"
                           "  TRACK 02 AUDIO\n"
                           "    REM COMMENT \"track note\"\n"
                           "    INDEX 01 00:02:00\n";
    const Read r = ReadImage(Write(dir.filePath(QStringLiteral("a.cue")), cue));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.disc.rem.value(QStringLiteral("GENRE")), QStringLiteral("Progressive Rock"));
    EXPECT_EQ(r.disc.rem.value(QStringLiteral("DATE")), QStringLiteral("1979"));
    EXPECT_EQ(r.disc.catalog, QStringLiteral("0123456789012"));
    ExpectText(r.disc.text, "Unquoted Title Words", "Die \xC3\x84rzte", "Someone");
    ASSERT_EQ(r.disc.tracks.size(), 2);
    const TDiscTrack &first = r.disc.tracks.at(0);
    ExpectText(first.text, "First", "Band", "Writer");
    EXPECT_EQ(first.isrc, QStringLiteral("USABC7900001"));
    // INDEX 02 at 00:01:00 is 1 second of 75 sectors, so indexes holds 75; INDEX 01 goes to
    // index01, not into this list.
    EXPECT_EQ(first.indexes, QList<int32_t>{75});
    // The POSTGAP is silence after track 1: track 2 starts 10 sectors later.
    EXPECT_EQ(r.disc.tracks.at(1).index01, 160);
    EXPECT_EQ(r.disc.tracks.at(1).rem.value(QStringLiteral("COMMENT")), QStringLiteral("track note"));
    // The lead-out is the 300 sectors of a.bin plus the 10 sectors of POSTGAP.
    EXPECT_EQ(r.disc.leadout, 310);

    // A sheet that is not UTF-8 was written on Windows: read as Latin-1.
    const Read latin = ReadImage(Write(dir.filePath(QStringLiteral("b.cue")),
                                       "TITLE \"Caf\xE9\"\nFILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"));
    ASSERT_TRUE(latin.ok) << latin.error.toStdString();
    EXPECT_EQ(latin.disc.text.title, QStringLiteral("Caf\u00E9"));
}

TEST(DiscImages, TocKeepsCdTextOfLanguageZero)
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("a.bin")), QByteArray(100 * kDiscSectorBytes, '\1'));
    // Only language 0 is taken: the title Other of language 1 never reaches the model, the escaped
    // quotes in the album title are unescaped, and the GENRE block and the trailing // comment are
    // skipped.
    const QByteArray toc = "CD_DA\n"
                           "CD_TEXT { LANGUAGE_MAP { 0 : EN 1 : 8 }\n"
                           "  LANGUAGE 0 { TITLE \"Album \\\"One\\\"\" PERFORMER \"Band\" GENRE { 0, 10 } }\n"
                           "  LANGUAGE 1 { TITLE \"Other\" } }\n"
                           "TRACK AUDIO\n"
                           "CD_TEXT { LANGUAGE 0 { TITLE \"Song\" SONGWRITER \"Writer\" } }\n"
                           "FILE \"a.bin\" 0 00:01:00 // a comment\n"
                           "INDEX 00:00:30\n"
                           "TRACK AUDIO\n"
                           "PREGAP 00:00:20\n"
                           "FILE \"a.bin\" 00:01:00\n";
    const Read r = ReadImage(Write(dir.filePath(QStringLiteral("a.toc")), toc));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ExpectText(r.disc.text, "Album \"One\"", "Band", "");
    ASSERT_EQ(r.disc.tracks.size(), 2);
    ExpectText(r.disc.tracks.at(0).text, "Song", "", "Writer");
    // INDEX 00:00:30 lies 30 sectors past the start of track 1 and lands in its indexes list.
    EXPECT_EQ(r.disc.tracks.at(0).indexes, QList<int32_t>{30});
    // PREGAP is silence before the track's data: 75 sectors, 20 of silence,
    // then the 25 sectors left in the file.
    EXPECT_EQ(r.disc.tracks.at(1).index00, 75);
    EXPECT_EQ(r.disc.tracks.at(1).index01, 95);
    EXPECT_EQ(r.disc.leadout, 120);
}

// A sheet that cannot describe a disc is refused with a message naming the
// sheet, the line and what is wrong.
TEST(DiscImages, BrokenSheetsAreRefusedWithTheirLine)
{
    QString tracks101 = QStringLiteral("FILE \"a.bin\" BINARY\n");
    for (int i = 1; i <= 101; ++i)
        tracks101 += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:00:00\n").arg(i, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0'));
    QString toc100;
    for (int i = 1; i <= 100; ++i)
        toc100 += QStringLiteral("TRACK AUDIO\nSILENCE 00:00:10\n");
    const QString head = QStringLiteral("FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n");
    struct Case {
        const char *ext;
        QString text;
        int line;
        const char *message;
    };
    // Errors about a whole track, FILE or block point at the line where it began: a missing INDEX
    // 01 at its TRACK line, a FILE holding no INDEX at that FILE, an unclosed CD_TEXT at its
    // opening line. The twenty-digit minutes and index 4294967296, one past the 32-bit unsigned
    // range, must be refused as bad input.
    const Case cases[] = {
        {"cue", tracks101, 200, "more than 99 tracks"},
        {"cue", head + "INDEX 01 00:60:00\n", 3, "is not a time"},
        {"cue", head + "INDEX 01 00:00:75\n", 3, "is not a time"},
        {"cue", head + "INDEX 01 99999999999999999999:00:00\n", 3, "is not a time"},
        {"cue", head + "INDEX 4294967296 00:00:00\n", 3, "index number"},
        {"cue", head + "INDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", 5, "does not lie after"},
        {"cue", head + "INDEX 02 00:00:00\n", 3, "must be 00 or 01"},
        {"cue", head + "INDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", 2, "has no INDEX 01"},
        {"cue", "FILE \"a.bin\" BINARY\nTRACK 00 AUDIO\n", 2, "not between 1 and 99"},
        {"cue", head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\n", 4, "does not follow track 1"},
        {"cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE3/2352\n", 2, "unknown track mode"},
        {"cue", "TRACK 01 AUDIO\n", 1, "TRACK before any FILE"},
        {"cue", "FILE \"a.bin BINARY\n", 1, "quote is not closed"},
        {"cue", "FILE \"a.aiff\" AIFF\n", 1, "not supported"},
        {"cue", "FILE \"missing.bin\" BINARY\n", 1, "missing.bin does not exist"},
        {"cue", "FILE \"a.bin\" BINARY\nFILE \"a.bin\" BINARY\n", 1, "no INDEX lies in this FILE"},
        {"cue", "REM nothing here\n", 1, "no TRACK"},
        {"cue", head + "PREGAP 90:00:00\nINDEX 01 20:00:00\n", 4, "longer than"},
        {"cue", head + "INDEX 01 00:00:00\nPREGAP 00:02:00\n", 4, "PREGAP must come before"},
        {"toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0\nBOGUS\n", 4, "unexpected BOGUS"},
        {"toc", "CD_ROM\nTRACK MODE1\nFILE \"a.bin\" 0\n", 3, "only for AUDIO tracks"},
        {"toc", "TRACK AUDIO\nFILE \"a.bin\" 0 00:01:00\nSTART 00:01:00\n", 1, "start lies at or past the end"},
        {"toc", "TRACK AUDIO\nFIFO \"/tmp/f\" 1000\n", 2, "FIFO sources are not supported"},
        {"toc", "CD_TEXT { LANGUAGE 0 { TITLE \"x\" }\nTRACK AUDIO\n", 1, "CD_TEXT block is not closed"},
        {"toc", "TRACK AUDIO\nFILE \"a.bin\" # x 0\n", 2, "needs a byte offset"},
        {"toc", "TRACK AUDIO\nFILE \"a.bin\" 0 100\nFILE \"a.bin\" 0 100\n", 3, "does not end on a sector boundary"},
        {"toc", "TRACK AUDIO\nSILENCE 00:60:00\n", 2, "neither a time"},
        {"toc", "TRACK AUDIO\nFILE \"unclosed 0\n", 2, "string is not closed"},
        {"toc", toc100, 199, "more than 99 tracks"},
    };
    QTemporaryDir dir;
    // One data file serves every case; each sheet gets its own numbered name so the message can be
    // matched against its path.
    Write(dir.filePath(QStringLiteral("a.bin")), QByteArray(200 * kDiscSectorBytes, '\1'));
    int n = 0;
    for (const Case &c : cases) {
        const QString sheet = dir.filePath(QStringLiteral("case%1.%2").arg(++n).arg(QLatin1String(c.ext)));
        Write(sheet, c.text.toUtf8());
        const Read r = ReadImage(sheet);
        EXPECT_FALSE(r.ok) << n;
        // Every message must begin with the sheet path and its line number, then contain the
        // listed fragment.
        const QString expected = QStringLiteral("%1 line %2: ").arg(sheet).arg(c.line);
        EXPECT_TRUE(r.error.startsWith(expected) && r.error.contains(QLatin1String(c.message)))
            << n << ": " << r.error.toStdString();
    }
}

// Offsets, sizes and counts of a Nero image are checked before use; the
// crafted footers and chunks that crashed libcdio are refused.
TEST(DiscImages, CraftedNeroImagesAreRefused)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{30}, {20, false, 5}}, 0, DiscForm::Nrg);
    const QByteArray valid = ReadAll(image.sheet);
    // The audio comes first, so the chunks start right after image.data; the last 12 bytes are the
    // footer, whose 64-bit offset begins 4 bytes in, where be64 writes.
    const qsizetype chunks = image.data.size();
    const qsizetype footer = valid.size() - 12;
    // Both helpers take the image by value, so each case edits its own copy and valid stays
    // untouched.
    auto be32 = [](QByteArray b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); return b; };
    auto be64 = [](QByteArray b, qsizetype at, quint64 v) { qToBigEndian(v, b.data() + at); return b; };
    // The first chunk is CUEX: lead-in, two entries per track and lead-out,
    // 8 bytes each; DAOX follows it.
    const qsizetype dao = chunks + 8 + 6 * 8;
    struct Case {
        QByteArray bytes;
        const char *message;
    };
    // The first two cases have no footer at all (cut off, or an empty file); the next three make
    // the footer offset point past the end, set its top bit, or point at the footer itself; the
    // rest bend one size, number or offset inside CUEX or DAOX.
    const Case cases[] = {
        {valid.left(footer), "no NER5 or NERO footer"},
        {QByteArray(), "no NER5 or NERO footer"},
        {be64(valid, footer + 4, quint64(valid.size()) + 100), "footer points past the end"},
        {be64(valid, footer + 4, quint64(1) << 63), "footer points past the end"},
        {be64(valid, footer + 4, footer), "footer points past the end"},
        {be64(valid, footer + 4, 0), "longer than the image"},
        {be64(valid, footer + 4, footer - 3), "is cut off"},
        {be32(valid, chunks + 4, 0xFFFFFFFF), "longer than the image"},
        {be32(valid, chunks + 4, 60), "whole entries"},
        {be32(valid, dao + 8 + 20, 0x01630000), "numbers its"},
        {be64(valid, dao + 8 + 22 + 18, quint64(1) << 60), "beyond any file"},
        {be64(valid, dao + 8 + 22 + 34, quint64(footer)), "outside the image data"},
        {be64(valid, dao + 8 + 22 + 34, 1000), "whole sectors"},
        {be32(valid, dao + 8 + 22 + 12, 0x09000000), "sectors of 2304 bytes"},
        {be32(valid, chunks + 8 + 8, 0x01A10000), "not a number"},
        {be32(valid, chunks + 8 + 28, 0x7FFFFFFF), "outside a disc"},
        {be32(valid, chunks + 8 + 36, 10), "overlaps the track before"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = Write(dir.filePath(QStringLiteral("crafted%1.nrg").arg(++n)), c.bytes);
        const Read r = ReadImage(path);
        EXPECT_FALSE(r.ok) << n;
        // A binary image has no lines, so only the path at the start and a fragment are required.
        EXPECT_TRUE(r.error.startsWith(path) && r.error.contains(QLatin1String(c.message))) << n << ": " << r.error.toStdString();
    }
}

// A sheet or data file that is a FIFO or a device is refused at once, never
// waited on; a sheet too large to be one is refused without being read.
TEST(DiscImages, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.cue"));
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it would
    // stall; the time limit below catches that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.bin"))).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.cue"));
    // One byte over 1 MiB, all spaces, so only the size check can refuse it.
    const QString big = Write(dir.filePath(QStringLiteral("big.toc")), QByteArray(1024 * 1024 + 1, ' '));
    struct Case {
        QString sheet;
        const char *message;
    };
    const Case cases[] = {
        {fifo, "pipe.cue is not a regular file"},
        {dir.filePath(QStringLiteral("folder.cue")), "is not a regular file"},
        {Write(dir.filePath(QStringLiteral("a.cue")), "FILE \"pipe.bin\" BINARY\n"), "pipe.bin is not a regular file"},
        {Write(dir.filePath(QStringLiteral("b.cue")), "FILE \"/dev/zero\" BINARY\n"), "/dev/zero is not a regular file"},
        {big, "larger than 1 MiB"},
        {dir.filePath(QStringLiteral("none.nrg")), "none.nrg does not exist"},
        {Write(dir.filePath(QStringLiteral("c.iso")), "x"), "not a disc image"},
    };
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const Read r = ReadImage(c.sheet);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
        // Two seconds bounds every case, showing nothing waited on the FIFOs or on /dev/zero.
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// Names are found as users expect: beside the sheet, in another letter case
// or written on Windows; a file outside the sheet's folder only when the
// user opened the sheet.
TEST(DiscImages, DataFileNamesResolveBesideTheSheet)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QByteArray sectors(10 * kDiscSectorBytes, '\2');
    Write(dir.filePath(QStringLiteral("outside.bin")), sectors);
    // The data file sits in sub, beside the sheets, with spaces, a # and an upper-case extension;
    // outside.bin lies one folder up.
    Write(dir.filePath(QStringLiteral("sub/Disc One #1.BIN")), sectors);
    const char *lines = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    struct Case {
        QByteArray fileLine;
        bool openedByUser;
        bool ok;
    };
    // Cases cover the quoted name, the same name unquoted with spaces, another letter case, a
    // Windows path of which only the last part matches, and a parent-folder path that is allowed
    // only when openedByUser is set.
    const Case cases[] = {
        {"FILE \"Disc One #1.BIN\" BINARY\n", false, true},
        {"FILE Disc One #1.BIN BINARY\n", false, true},
        {"FILE \"disc one #1.bin\" BINARY\n", false, true},
        {"FILE \"C:\\Rips\\Disc One #1.bin\" BINARY\n", false, true},
        {"FILE \"../outside.bin\" BINARY\n", true, true},
        {"FILE \"../outside.bin\" BINARY\n", false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString sheet = Write(dir.filePath(QStringLiteral("sub/s%1.cue").arg(++n)), c.fileLine + lines);
        TDiscReadOptions options;
        options.openedByUser = c.openedByUser;
        const Read r = ReadImage(sheet, options);
        EXPECT_EQ(r.ok, c.ok) << n << ": " << r.error.toStdString();
        if (!c.ok)
            EXPECT_TRUE(r.error.contains(QStringLiteral("outside the folder"))) << r.error.toStdString();
        else
            EXPECT_EQ(r.disc.leadout, 10);
    }
}

// A WAVE file must hold CD audio; a WAVE whose data chunk is cut short ends
// the disc where its bytes end.
TEST(DiscImages, WaveFilesMustBeCdAudio)
{
    QTemporaryDir dir;
    const DiscImage image = DiscImage::write(dir.path(), QStringLiteral("disc"), {{20}, {20}}, 0, DiscForm::CueWave);
    QByteArray first = ReadAll(image.files.at(0));
    QByteArray wrongRate = first;
    // Offset 24 is the sample rate of a WAVE whose fmt chunk follows the RIFF header directly;
    // 48000 stops it being CD audio.
    qToLittleEndian<quint32>(48000, wrongRate.data() + 24);
    Write(image.files.at(0), wrongRate);
    Read r = ReadImage(image.sheet);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("not 16-bit 44.1 kHz stereo PCM"))) << r.error.toStdString();

    // The unmodified first file is written back 5 sectors and 100 bytes shorter: 20 sectors less 5
    // is 15, and the missing 100 bytes break the last one, so 14 whole sectors remain and track 2
    // starts at 14.
    Write(image.files.at(0), first.left(first.size() - 5 * kDiscSectorBytes - 100));
    QString error;
    const auto drive = TImageDrive::Open(image.sheet, &error);
    ASSERT_TRUE(drive) << error.toStdString();
    EXPECT_EQ(drive->end(), 14);
    EXPECT_EQ(drive->trackStart(1), 14);
}
