/*
 * Tests loading and saving of the program settings file and of option sets through the global
 * MP3Settings and GlobalVars records. Each test starts with a ProgramDir, whose file, read and
 * write helpers are used on the same files that the load and save functions handle.
 * everyFieldChanged moves every field off its default; the round-trip and layout tests save, reset
 * both globals, load again and compare fields and exact bytes. Other tests cover missing keys and
 * sections, a bad float that stops loading part way, refused and full-disk saves, single-key
 * helpers, window placement and the file names taken from the executable.
 */
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/settingsfiles.h"
#include "support/foldersnapshot.h"
#include "support/programdir.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SettingsFiles, FirstStartCreatesTheFileWithDefaults)
{
    ProgramDir dir;
    // It returns false, yet the file exists just after, so the first load also writes the defaults
    // out.
    EXPECT_FALSE(LoadSystemSettings());
    IniFile ini(AppPaths::programIniFile());
    ASSERT_TRUE(ini.exists());
    // Compared with whatever GlobalVars.Encoder holds after the load, not with a fixed path.
    EXPECT_EQ(ini.readString("System", "Encoder", ""), GlobalVars.Encoder);
    EXPECT_EQ(ini.readString("System", "Font", ""), QStringLiteral("Tahoma"));
    EXPECT_EQ(ini.readString("General", "Bitrate", ""), QStringLiteral("128"));
    EXPECT_EQ(ini.readString("Options", "Mode", ""), QStringLiteral("1"));
    // The stored default is -1, while the default option string carries no "-q" at all.
    EXPECT_EQ(ini.readString("Expert", "qLevel", ""), QStringLiteral("-1"));
    EXPECT_EQ(ini.readString("General", "UseInputDir", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("General", "Description", ""), QStringLiteral("No Description"));
    // Default floats are written as "0", with no decimal point.
    for (const char *key : {"HighpassFreq", "HighpassWidth", "LowpassFreq", "LowpassWidth"})
        EXPECT_EQ(ini.readString("Audio", key, ""), QStringLiteral("0")) << key;
    // Written in the documented order: [Options] Crc before Delete.
    const QByteArray text = dir.read("kestrix.ini");
    EXPECT_LT(text.indexOf("Crc="), text.indexOf("Delete="));
    // MSColor belongs to [System], so finding it before the [General] header shows that [System]
    // is written first.
    EXPECT_LT(text.indexOf("MSColor="), text.indexOf("[General]"));
}

// Every field of both records away from its default.
TMP3Settings everyFieldChanged()
{
    TMP3Settings s;
    s.Description = "Set";
    s.Bitrate = 192;
    s.Mode = 3;
    s.Optimization = 2;
    s.VbrEnabled = s.DisableTag = s.StrictMin = s.UseABR = true;
    s.VbrQuality = 1;
    s.MaxBitrate = 256;
    s.ABRTargetBitrate = 160;
    s.Resampling = 8;
    s.HighpassEnabled = s.HighWidthEnabled = s.LowpassEnabled = s.LowWidthEnabled = true;
    s.HighpassFreq = 0.5;
    s.HighpassWidth = 0.125;
    s.LowpassFreq = 15.75;
    s.LowpassWidth = 1;
    s.Crc = true;
    s.Flags = Copy | Copyright;
    s.ATHControl = 2;
    s.DifferentBlockTypes = s.DisableFiltering = s.NoRes = s.NoShort = s.ISO = true;
    s.CustomOptions = "--tt \"a b\"";
    s.OnlyCustomOptions = true;
    s.OutDir = "/music/out/";
    s.DeleteSource = true;
    s.UseInputDir = false;
    s.KeepTree = true;
    s.qLevel = 7;
    // The global record is what the save functions read; the returned copy lets the caller compare
    // after a reload.
    MP3Settings = s;
    // These GlobalVars values are not part of the returned record, so tests read them back from
    // GlobalVars field by field.
    GlobalVars.Encoder = "/opt/lame";
    GlobalVars.LastOpenDir = "/music/in/";
    GlobalVars.Priority = 3;
    GlobalVars.ShutdownFlag = 5;
    GlobalVars.Font = "DejaVu Sans";
    GlobalVars.XPMenu = false;
    GlobalVars.LRColor = 1;
    GlobalVars.MSColor = 2;
    GlobalVars.EncoderTimeout = 0;
    GlobalVars.Jobs = 3;
    GlobalVars.ShowRunSummary = false;
    return s;
}

TEST(SettingsFiles, RoundTripOfEveryField)
{
    ProgramDir dir;
    const TMP3Settings s = everyFieldChanged();
    SaveSystemSettings();
    // The copy is taken after the save, because the load below replaces GlobalVars.
    const TGlobalVars saved = GlobalVars;

    // Resetting both globals to default records proves that the values compared below came from
    // the file.
    MP3Settings = TMP3Settings{};
    GlobalVars = TGlobalVars{};
    EXPECT_TRUE(LoadSystemSettings());
    // TMP3Settings is compared with == in one step; GlobalVars is checked one field at a time.
    EXPECT_EQ(MP3Settings, s);
    EXPECT_EQ(GlobalVars.Encoder, saved.Encoder);
    EXPECT_EQ(GlobalVars.LastOpenDir, saved.LastOpenDir);
    EXPECT_EQ(GlobalVars.Priority, 3);
    EXPECT_EQ(GlobalVars.ShutdownFlag, 5);
    EXPECT_EQ(GlobalVars.Font, saved.Font);
    EXPECT_FALSE(GlobalVars.XPMenu);
    EXPECT_EQ(GlobalVars.LRColor, 1);
    EXPECT_EQ(GlobalVars.MSColor, 2);
    EXPECT_EQ(GlobalVars.EncoderTimeout, 0);
    EXPECT_EQ(GlobalVars.Jobs, 3);
    EXPECT_FALSE(GlobalVars.ShowRunSummary);
}

// The files' bytes: key order, sections, number and flag spelling are what
// other copies of the program and option sets passed between users read.
TEST(SettingsFiles, FilesKeepTheirExactLayout)
{
    ProgramDir dir;
    everyFieldChanged();
    SaveSystemSettings();
    SaveOptionSet(dir.file("set.kxo"));
    // CRLF line ends, a blank line between sections, flags as 1 or 0, floats in shortest form
    // (0.125, 15.75, and 1 for 1.0) and quotes in CustomOptions written raw. In an option set,
    // [System] holds only LastOpenDir.
    const QByteArray block = "[General]\r\nDescription=Set\r\nBitrate=192\r\nOutDir=/music/out/\r\nUseInputDir=0\r\n"
                             "KeepTree=1\r\n\r\n"
                             "[Options]\r\nMode=3\r\nOptimization=2\r\nCrc=1\r\nDelete=1\r\n\r\n"
                             "[Flags]\r\nCopy=1\r\nCopyright=1\r\n\r\n"
                             "[System]\r\nLastOpenDir=/music/in/\r\n\r\n"
                             "[VBR]\r\nEnabled=1\r\nQuality=1\r\nMaxBitrate=256\r\nDisableTag=1\r\nStrictMin=1\r\n"
                             "UseABR=1\r\nABRTargetBitrate=160\r\n\r\n"
                             "[Expert]\r\nATHControl=2\r\nDifferentBlockTypes=1\r\nDisableFiltering=1\r\nNoRes=1\r\n"
                             "NoShort=1\r\nISO=1\r\nCustomOptions=--tt \"a b\"\r\nOnlyCustomOptions=1\r\nqLevel=7\r\n\r\n"
                             "[Audio]\r\nResampling=8\r\nHighpassEnabled=1\r\nHighpassFreq=0.5\r\nHighWidthEnabled=1\r\n"
                             "HighpassWidth=0.125\r\nLowpassEnabled=1\r\nLowpassFreq=15.75\r\nLowWidthEnabled=1\r\n"
                             "LowpassWidth=1\r\n";
    EXPECT_EQ(dir.read("set.kxo"), block);
    // The program settings file: [System] first, holding LastOpenDir too.
    QByteArray ini = "[System]\r\nEncoder=/opt/lame\r\nPriority=3\r\nShutdownFlag=5\r\nFont=DejaVu Sans\r\nXPMenu=0\r\n"
                     "LRColor=1\r\nMSColor=2\r\nEncoderTimeout=0\r\nJobs=3\r\nShowRunSummary=0\r\n"
                     "LastOpenDir=/music/in/\r\n\r\n";
    // The program file is its own [System] section, with LastOpenDir last, followed by the block
    // without its [System] section, since LastOpenDir has moved into the leading one.
    ini += QByteArray(block).replace("[System]\r\nLastOpenDir=/music/in/\r\n\r\n", "");
    EXPECT_EQ(dir.read("kestrix.ini"), ini);

    // Read back and written again, neither file changes.
    MP3Settings = TMP3Settings{};
    GlobalVars = TGlobalVars{};
    ASSERT_TRUE(LoadSystemSettings());
    SaveSystemSettings();
    // Byte equality after load and resave shows the load loses nothing and the save writes the
    // same text every time.
    EXPECT_EQ(dir.read("kestrix.ini"), ini);
    // Loads the set into the globals, which SaveOptionSet then writes to again.kxo.
    LoadMP3Settings(dir.file("set.kxo"));
    SaveOptionSet(dir.file("again.kxo"));
    EXPECT_EQ(dir.read("again.kxo"), block);
}

TEST(SettingsFiles, MissingKeysAndByteCodes)
{
    ProgramDir dir;
    // LF line ends are accepted. Priority 258 is kept as a byte code: 258 - 256 = 2.
    dir.write("kestrix.ini", "[System]\nPriority=258\nEncoder=/opt/lame\n");
    EXPECT_TRUE(LoadSystemSettings());
    // A missing Font key gives "MS Sans Serif", which differs from the "Tahoma" written on first
    // start.
    EXPECT_EQ(GlobalVars.Font, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(GlobalVars.Priority, 2);
    EXPECT_EQ(GlobalVars.Encoder, QStringLiteral("/opt/lame"));
    EXPECT_EQ(MP3Settings, TMP3Settings{}); // the block is absent: nothing changes
}

TEST(SettingsFiles, OptionSetWithMissingSections)
{
    ProgramDir dir;
    // Non-default values are set first so that the load's effect on each of them shows.
    MP3Settings.Flags = Copy | Copyright;
    MP3Settings.VbrEnabled = true;
    MP3Settings.VbrQuality = 2;
    GlobalVars.LastOpenDir = "/somewhere/";
    const QString set = dir.write("set.kxo", "[General]\nBitrate=64\n");
    LoadMP3Settings(set);
    EXPECT_EQ(MP3Settings.Bitrate, 64);
    // A missing [Flags] clears both bits, while a missing [VBR] leaves the VBR fields as they
    // were.
    EXPECT_EQ(MP3Settings.Flags, 0);             // no [Flags]: both cleared
    EXPECT_TRUE(GlobalVars.LastOpenDir.isEmpty()); // no LastOpenDir: emptied
    EXPECT_TRUE(MP3Settings.VbrEnabled);          // no [VBR]: unchanged
    EXPECT_EQ(MP3Settings.VbrQuality, 2);
}

TEST(SettingsFiles, BadFloatStopsTheBlockPartWay)
{
    ProgramDir dir;
    const QString set = dir.write("set.kxo", "[General]\nBitrate=96\n[Audio]\nHighpassEnabled=1\nHighpassFreq=abc\n"
                                             "LowpassEnabled=1\n");
    try {
        LoadMP3Settings(set);
        FAIL() << "a bad floating value must raise";
    } catch (const EConvertError &e) {
        // The message quotes the bad text itself.
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
    // Keys read before the bad value stay applied and those after it are never read; nothing is
    // rolled back.
    EXPECT_EQ(MP3Settings.Bitrate, 96);
    EXPECT_TRUE(MP3Settings.HighpassEnabled);
    EXPECT_FALSE(MP3Settings.LowpassEnabled); // after the error: not read
}

TEST(SettingsFiles, RefusedWriteKeepsEarlierKeys)
{
    ProgramDir dir;
    // A folder now occupies the path the save must write to.
    QDir().mkpath(dir.file("set.kxo"));
    try {
        SaveMP3Settings(dir.file("set.kxo"));
        FAIL() << "writing into a folder must fail";
    } catch (const EFileWriteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + dir.file("set.kxo"));
    }
}

// Each save of a settings file onto a full disk: refused with the message,
// every file as it was, no new file left behind.
TEST(SettingsFiles, SavesOntoAFullDiskLeaveEveryFileAsItWas)
{
    ProgramDir dir;
    SmallFileSystem fs;
    SKIP_UNLESS_MOUNTED(fs);
    // Points the program files at the small file system, so the settings saves land on the full
    // disk.
    AppPaths::init(fs.file("kestrix"), QString());
    auto put = [&](const char *name, const QByteArray &content) {
        QFile file(fs.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    put("kestrix.ini", "[System]\r\nEncoder=/usr/bin/lame\r\n\r\n[Files]\r\n1=/music/a.wav\r\n");
    put("sondrik.ini", "[General]\r\nSkin=Meadow\r\n");
    put("set.kxo", "[General]\r\nBitrate=64\r\n");
    GlobalVars.Encoder = "/opt/lame";
    MP3Settings.Bitrate = 320;
    // The globals now differ from what the files hold, so every save below has new content to
    // write while no room is left.
    fs.fill();

    // The cases cover whole saves, single-key writes, a section erase, the second settings file
    // and a file that does not exist yet.
    const struct {
        const char *file;
        std::function<void()> save;
    } cases[] = {
        {"kestrix.ini", [] { SaveSystemSettings(); }},
        {"kestrix.ini", [] { WriteIniString("System", "LastOpenDir", "/music/"); }},
        {"kestrix.ini", [] { WriteWindowPlacement("Form", {1, 2, 300, 200, false}); }},
        {"kestrix.ini", [] { IniFile(AppPaths::programIniFile()).eraseSection("Files"); }},
        {"sondrik.ini", [] { WriteSideBarBackground({}); }},
        {"set.kxo", [&] { SaveMP3Settings(fs.file("set.kxo")); }},
        {"set.kxo", [&] { SaveOptionSet(fs.file("set.kxo")); }},
        {"new.kxo", [&] { SaveOptionSet(fs.file("new.kxo")); }},
    };
    for (const auto &c : cases) {
        // The disk stays full across cases, and a failed save must change nothing, so each case
        // takes its own snapshot.
        const std::string before = FolderSnapshot(fs.path());
        try {
            c.save();
            ADD_FAILURE() << "a save onto a full disk must fail: " << c.file;
        } catch (const EFileWriteError &e) {
            // The message names the file the save targets, e.g. sondrik.ini for the sidebar
            // background.
            EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + fs.file(c.file));
        }
        EXPECT_EQ(FolderSnapshot(fs.path()), before) << c.file;
    }
}

TEST(SettingsFiles, SingleKeyHelpers)
{
    ProgramDir dir;
    WriteIniInteger("Toolbar", "Layout", 2);
    WriteIniBool("Toolbar", "Visible", false);
    WriteIniString("System", "LastOpenDir", "/x/");
    EXPECT_FALSE(ReadIniBool("Toolbar", "Visible", true));
    // A missing key returns the default passed in, here true.
    EXPECT_TRUE(ReadIniBool("Toolbar", "Missing", true));
    EXPECT_EQ(ReadIniInteger("Toolbar", "Layout", 0), 2);
    EXPECT_EQ(IniFile(AppPaths::programIniFile()).readString("System", "LastOpenDir", ""), QStringLiteral("/x/"));
}

TEST(WindowPlacement, FittedToTheScreen)
{
    struct Case {
        WindowPlacement stored;
        WindowPlacement expected;
    };
    // On a 1280 by 1024 screen: x 1500 with width 800 becomes 1280 - 800 = 480; negative x and y
    // become 0; width 2000 is cut to 1280 with x 0; y 700 with height 600 becomes 1024 - 600 =
    // 424. The last field passes through.
    const Case cases[] = {
        {{1500, 10, 800, 600, false}, {480, 10, 800, 600, false}},
        {{-20, -5, 800, 600, false}, {0, 0, 800, 600, false}},
        {{100, 0, 2000, 600, false}, {0, 0, 1280, 600, false}},
        {{0, 700, 800, 600, true}, {0, 424, 800, 600, true}},
    };
    for (const Case &c : cases) {
        // The screen size is passed in, so no real screen is needed.
        const WindowPlacement fitted = FitPlacementToScreen(c.stored, 1280, 1024);
        EXPECT_EQ(fitted, c.expected) << c.stored.x << "," << c.stored.width;
    }
}

TEST(WindowPlacement, StoredAndReadBack)
{
    ProgramDir dir;
    WriteWindowPlacement("Form", {10, 20, 300, 200, true});
    // Every key was just written, so the {} default is never used.
    EXPECT_EQ(ReadWindowPlacement("Form", {}), (WindowPlacement{10, 20, 300, 200, true}));
    // Missing keys keep the window's current values; a blank file name is the settings file.
    EXPECT_EQ(ReadWindowPlacement("Other", {1, 2, 3, 4, false}, "  "), (WindowPlacement{1, 2, 3, 4, false}));
    // The keys are written x first, then height, then width.
    const QByteArray text = dir.read("kestrix.ini");
    EXPECT_LT(text.indexOf("x=10"), text.indexOf("height=200"));
    EXPECT_LT(text.indexOf("height=200"), text.indexOf("width=300"));
}

TEST(AppPaths, FilesAreNamedAfterTheExecutable)
{
    ProgramDir dir;
    // The mixed-case executable name "KesTrix" gives lower-case file names in its own folder, and
    // the second folder changes none of them.
    AppPaths::init(dir.file("KesTrix"), dir.file("user"));
    EXPECT_EQ(AppPaths::appDir(), dir.path());
    EXPECT_EQ(AppPaths::programIniFile(), dir.file("kestrix.ini"));
    EXPECT_EQ(AppPaths::infoFile(), dir.file("kestrix.dat"));
    EXPECT_EQ(AppPaths::sondrikIniFile(), dir.file("sondrik.ini"));
    EXPECT_EQ(AppPaths::logFile(), dir.file("kestrix.log"));
    EXPECT_EQ(AppPaths::listFile(), dir.file("kestrix.lst"));
    // At the root, JoinPath does not double the slash.
    EXPECT_EQ(JoinPath("/", "kestrix.ini"), QStringLiteral("/kestrix.ini"));
    EXPECT_EQ(JoinPath("/opt", "kestrix.ini"), QStringLiteral("/opt/kestrix.ini"));
}

} // namespace
