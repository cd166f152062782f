// Names of ripped tracks and how read problems are told: pure functions,
// table-driven with the names real discs carry.
#include "cd/metadata/filenaming.h"
#include "cd/ripreport.h"

#include <gtest/gtest.h>

namespace {

TNamingFields Fields(int track, const char *title, const char *artist = "", const char *album = "",
                     const char *albumArtist = "")
{
    TNamingFields f;
    f.track = track;
    f.title = QString::fromUtf8(title);
    f.artist = QString::fromUtf8(artist);
    f.album = QString::fromUtf8(album);
    f.albumArtist = QString::fromUtf8(albumArtist);
    return f;
}

} // namespace

TEST(Naming, DefaultPatternAndFieldsThatAreMissingOrHostile)
{
    const QString pattern = QString::fromLatin1(kDefaultNamingPattern);
    struct Case {
        TNamingFields fields;
        const char *stem;
    };
    const Case cases[] = {
        {Fields(3, "Song", "Band", "Album", "Band"), "Band - Album/03 - Song"},
        // No album artist: the track's artist stands in.
        {Fields(3, "Song", "Band", "Album"), "Band - Album/03 - Song"},
        // No title: the track's plain name, whatever else is known.
        {Fields(7, "", "Band", "Album"), "Track7"},
        {Fields(12, "  ", "Band", "Album"), "Track12"},
        // Missing album: no dangling " - ".
        {Fields(1, "Song", "Band", ""), "Band/01 - Song"},
        {Fields(1, "Song", "", "", ""), "01 - Song"},
        // A slash in a name is one name, not a folder.
        {Fields(2, "Back in Black", "AC/DC", "Back in Black"), "AC_DC - Back in Black/02 - Back in Black"},
        // What file systems and file managers trip over.
        {Fields(4, "What? \"Now\" <1:2> * | \\ end", "A", "B"), "A - B/04 - What_ _Now_ _1_2_ _ _ _ end"},
        {Fields(5, "Tab\tand\nline", "A", "B"), "A - B/05 - Tab and line"},
        {Fields(6, "..", "..", "."), "06"},
        {Fields(8, "-rf", "-v", "--help"), "v - --help/08 - -rf"},
        {Fields(9, ".hidden", "A", "B"), "A - B/09 - .hidden"},
        {Fields(10, "Motörhead # ?", "Björk", "Ágætis byrjun"), "Björk - Ágætis byrjun/10 - Motörhead #"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackFileStem(pattern, c.fields), QString::fromUtf8(c.stem)) << c.stem;
}

TEST(Naming, OtherPatternsAndLongNames)
{
    TNamingFields f = Fields(4, "Title", "Artist", "Album");
    f.year = QStringLiteral("1999");
    f.genre = QStringLiteral("Rock/Pop");
    EXPECT_EQ(TrackFileStem(QStringLiteral("%genre%/%year% %album%/%track%. %artist% - %title%"), f),
              QStringLiteral("Rock_Pop/1999 Album/04. Artist - Title"));
    // Fields are not case-sensitive; unknown ones stay as written.
    EXPECT_EQ(TrackFileStem(QStringLiteral("%TITLE% %foo% 100%"), f), QStringLiteral("Title %foo% 100%"));
    // Empty folders and leading slashes never reach outside the destination.
    EXPECT_EQ(TrackFileStem(QStringLiteral("/%album%//../%title%"), f), QStringLiteral("Album/Title"));
    // A long title is cut to whole characters within the bytes a name may hold.
    f.title = QString(300, QChar(0x00E9));
    const QString stem = TrackFileStem(QStringLiteral("%title%"), f);
    EXPECT_LE(stem.toUtf8().size(), 180);
    EXPECT_GE(stem.toUtf8().size(), 178);
    EXPECT_EQ(stem, QString(stem.size(), QChar(0x00E9)));
    f.title = QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(100);
    EXPECT_FALSE(TrackFileStem(QStringLiteral("%title%"), f).back().isHighSurrogate());
}

TEST(Naming, CollidingNamesAreNumbered)
{
    EXPECT_EQ(
        UniqueFileNames({QStringLiteral("a/Intro.mp3"), QStringLiteral("a/intro.mp3"), QStringLiteral("a/Outro.mp3"),
                         QStringLiteral("a/Intro.mp3"), QStringLiteral("a/Intro (2).mp3")}),
        (QStringList{QStringLiteral("a/Intro.mp3"), QStringLiteral("a/intro (2).mp3"), QStringLiteral("a/Outro.mp3"),
                     QStringLiteral("a/Intro (3).mp3"), QStringLiteral("a/Intro (2) (2).mp3")}));
    EXPECT_EQ(NumberedFileName(QStringLiteral("x.y/name"), 2), QStringLiteral("x.y/name (2)"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("dir/.wav"), 2), QStringLiteral("dir/.wav (2)"));
}

TEST(RipReport, TimesAndUnreadablePlaces)
{
    EXPECT_EQ(TrackTime(0), QStringLiteral("00:00"));
    EXPECT_EQ(TrackTime(75 * 61 + 74), QStringLiteral("01:01"));
    EXPECT_EQ(SectorTime(75 * 61 + 74), QStringLiteral("01:01.74"));
    EXPECT_EQ(TrackTime(75 * 60 * 80), QStringLiteral("80:00"));
    EXPECT_EQ(DescribeUnreadable({1000}, 1000), QStringLiteral("1 sector unreadable at 00:00"));
    // A run is one place; after four places the rest is "...".
    EXPECT_EQ(DescribeUnreadable({1075, 1076, 1077, 1150}, 1000),
              QStringLiteral("4 sectors unreadable at 00:01, 00:02"));
    EXPECT_EQ(DescribeUnreadable({1075, 1150, 1225, 1300, 1375, 1450}, 1000),
              QStringLiteral("6 sectors unreadable at 00:01, 00:02, 00:03, 00:04, ..."));
    EXPECT_EQ(UnreadableLogLines({1075, 1076, 1200}, 1000),
              (QStringList{QStringLiteral("sectors 1075-1076 (00:01.00 to 00:01.01 of the track)"),
                           QStringLiteral("sector 1200 (00:02.50 of the track)")}));
}
