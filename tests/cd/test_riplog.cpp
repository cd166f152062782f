// The rip log's summary counts every ticked track: ripped, failed, kept or
// never ripped because the rip was stopped; and the line a run nobody
// watches prints for each track as it ends.
#include "cd/riplog.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using S = TAccurateRipVerdict::Status;

// A track read, written to a/<number>.flac and checksummed, with NotChecked and confidence 0
// unless a verdict is given.
TRipLogTrack Ripped(int number, S status = S::NotChecked, int confidence = 0)
{
    TRipLogTrack t;
    t.number = number;
    t.ripped = true;
    t.read = true;
    t.file = QStringLiteral("a/%1.flac").arg(number);
    t.verification.checksummed = true;
    t.verdict.status = status;
    t.verdict.confidence = confidence;
    return t;
}

// Adds a test read whose CRC equals the copy's or differs from it; the values only need to
// compare.
TRipLogTrack Tested(TRipLogTrack t, bool same)
{
    t.verification.tested = true;
    t.verification.crc32 = 0x1234;
    t.verification.testCrc32 = same ? 0x1234 : 0x4321;
    return t;
}

TRipLogTrack Failed(int number, const QString &why)
{
    TRipLogTrack t;
    t.number = number;
    t.failed = true;
    t.problem = QStringLiteral("Track%1: %2").arg(number).arg(why);
    return t;
}

// Keeps Failed's problem text but moves the track from failed to stopped, so the summary counts it
// as stopped.
TRipLogTrack Stopped(int number, const QString &why)
{
    TRipLogTrack t = Failed(number, why);
    t.failed = false;
    t.stopped = true;
    return t;
}

TRipLogTrack Kept(int number)
{
    TRipLogTrack t;
    t.number = number;
    t.kept = true;
    t.file = QStringLiteral("a/%1.flac").arg(number);
    return t;
}

// A copy kept under its damaged name: read, checksummed, not at its name.
TRipLogTrack Damaged(int number, bool sameReads)
{
    // Starts from an Accurate rip with confidence 9, but as it is not counted as ripped its
    // verdict must stay out of the AccurateRip counts.
    TRipLogTrack t = Tested(Ripped(number, S::Accurate, 9), sameReads);
    t.ripped = false;
    t.failed = true;
    t.problem = QStringLiteral("Track%1: The test and copy reads differ").arg(number);
    return t;
}

} // namespace

// In "every kind" the damaged copy counts both as failed and as differing test and copy, which is
// why 2 failed appear next to 1 with differing reads; a part with no tracks is left out of the
// line.
TEST(RipLog, TheSummaryCountsEveryTickedTrack)
{
    const QString during = QStringLiteral("the rip was cancelled during the track");
    const QString before = QStringLiteral("the rip was cancelled before the track");
    const struct {
        const char *name;
        QList<TRipLogTrack> tracks;
        const char *summary;
    } cases[] = {
        {"all ripped", {Ripped(1, S::Accurate, 4), Ripped(2, S::Accurate, 4), Ripped(3, S::NotInDatabase)},
         "Summary: 3 of 3 tracks ripped; AccurateRip: 2 accurate, 1 not in database"},
        {"stopped during track 2 of 5",
         {Ripped(1), Stopped(2, during), Stopped(3, before), Stopped(4, before), Stopped(5, before)},
         "Summary: 1 of 5 tracks ripped, 4 not ripped: stopped; AccurateRip: 1 not checked"},
        {"stopped during the first", {Stopped(1, during), Stopped(2, before)},
         "Summary: 0 of 2 tracks ripped, 2 not ripped: stopped"},
        {"every kind",
         {Ripped(1, S::Mismatch), Damaged(2, false), Failed(3, QStringLiteral("Write error")), Kept(4),
          Stopped(5, during)},
         "Summary: 1 of 5 tracks ripped, 1 not ripped: stopped; AccurateRip: 1 mismatched; 1 with differing test "
         "and copy; 2 failed; 1 kept (already there)"},
        {"all kept", {Kept(1), Kept(2)}, "Summary: 0 of 2 tracks ripped; 2 kept (already there)"},
        // MP3 rips read in another format have no checksums.
        {"not checksummed",
         {[] {
              // Same as Ripped(1) without checksums: the AccurateRip part disappears, unlike the
              // "1 not checked" of the stopped case.
              TRipLogTrack t = Ripped(1);
              t.verification.checksummed = false;
              return t;
          }()},
         "Summary: 1 of 1 tracks ripped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RipSummaryLine(c.tracks).toStdString(), c.summary);
        // The log ends with it.
        EXPECT_EQ(RipLogLines({}, c.tracks).last().toStdString(), c.summary);
    }
}

// The window at the end of a rip: the tracks that came out, their
// AccurateRip results, what else became of the ticked ones, and the folder
// of the first file there.
TEST(RipLog, TheEndWindowSaysWhatCameOut)
{
    const QString during = QStringLiteral("the rip was cancelled during the track");
    // QFileInfo makes the relative a/1.flac absolute against the current folder, as the page does.
    const QString first = QFileInfo(QStringLiteral("a/1.flac")).absolutePath();
    const struct {
        const char *name;
        QList<TRipLogTrack> tracks;
        const char *text;
        QString folder;
    } cases[] = {
        {"all accurate",
         {Ripped(1, S::Accurate, 4), Ripped(2, S::Accurate, 4), Ripped(3, S::Accurate, 2), Ripped(4, S::Accurate, 4),
          Ripped(5, S::Accurate, 9)},
         "5 tracks ripped, 5 accurate", first},
        {"one", {Ripped(1)}, "1 track ripped", first},
        {"every verdict", {Ripped(1, S::Accurate, 4), Ripped(2, S::Mismatch), Ripped(3, S::NotInDatabase)},
         "3 tracks ripped, 1 accurate, 1 not matching AccurateRip, 1 not in AccurateRip's database", first},
        {"every end",
         {Failed(1, QStringLiteral("Write error")), Ripped(2, S::Accurate, 1), Kept(3), Stopped(4, during)},
         "1 track ripped, 1 accurate, 1 failed, 1 kept (already there), 1 not ripped: stopped",
         QFileInfo(QStringLiteral("a/2.flac")).absolutePath()},
        {"all kept", {Kept(1), Kept(2)}, "0 tracks ripped, 2 kept (already there)", first},
        {"nothing written", {Stopped(1, during)}, "0 tracks ripped, 1 not ripped: stopped", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One summary value feeds the text, the title and the folder; in "every end" the failed
        // track 1 has no file, so the folder comes from track 2, and a run with no file gives an
        // empty folder.
        const RunEndSummary summary = RipEndSummary(c.tracks);
        EXPECT_EQ(RunEndSummaryText(summary).toStdString(), c.text);
        EXPECT_EQ(RunEndSummaryTitle(summary), QStringLiteral("Rip finished"));
        EXPECT_EQ(summary.outputFolder, c.folder);
    }
}

TEST(RipLog, EachTrackHasALineThatSaysHowItEnded)
{
    // An MP3 rip without checksums: its line carries no verification part at all.
    TRipLogTrack mp3 = Ripped(2);
    mp3.verification.checksummed = false;
    const struct {
        TRipLogTrack track;
        const char *line;
    } cases[] = {
        {Ripped(3, S::Accurate, 12), "ripped Track 3 -> shown (Accurate, confidence 12)"},
        {Tested(Ripped(1, S::NotInDatabase), true), "ripped Track 1 -> shown (Copy OK; Not in database)"},
        {Ripped(1), "ripped Track 1 -> shown (Not checked)"},
        {mp3, "ripped Track 2 -> shown"},
        {Kept(4), "kept Track 4: shown exists"},
        {Failed(2, QStringLiteral("Write error")), "Track2: Write error"},
        {Damaged(2, false), "Track2: The test and copy reads differ"},
        {Stopped(5, QStringLiteral("the rip was cancelled before the track")),
         "Track5: the rip was cancelled before the track"},
    };
    // The shown name is passed in, so each expected line has "shown" where a path would be;
    // failed, damaged and stopped tracks print only their problem text.
    for (const auto &c : cases)
        EXPECT_EQ(RipTrackLine(c.track, QStringLiteral("shown")).toStdString(), c.line);
    // The row shows the verdict in its own words.
    EXPECT_EQ(VerificationText(Ripped(3, S::Accurate, 12)), QStringLiteral("Accurate (confidence 12)"));
}
