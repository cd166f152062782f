/*
 * Builds the main window TFormMain in a throwaway program folder (ProgramDir) with scripted
 * answers to any dialog (ScriptedQuestions), and checks what a start yields: title, default
 * settings written to the ini files, menus, toolbar, actions, file list columns, side bar and
 * placement. Every test creates the folder and the scripted answers before the window, and the
 * window's constructor already reads and writes the settings. Stored values are read back through
 * IniFile with the ini helper. Later tests cover a missing info file, damaged settings, a warm
 * start that rewrites nothing, and what closing stores.
 */
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/sidebar.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/waitfor.h"
#include "cd/ui/ripperpage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include "batch/ui/filelistmodel.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utility>

namespace {

// The "<missing>" default lets a check tell an absent key from one stored with an empty value.
QString ini(const QString &file, const char *section, const char *key)
{
    return IniFile(file).readString(section, key, "<missing>");
}

// With no settings files present, the constructor writes defaults itself: Tahoma and bitrate 128
// into the program ini, and an encoder path to "lame" inside the program folder into sondrik.ini.
TEST(StartUp, FirstStartInAnEmptyProgramFolder)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    EXPECT_FALSE(w.terminateRequested());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sondrik V2.0"));
    EXPECT_EQ(w.AppDir, dir.path());
    EXPECT_EQ(ini(AppPaths::programIniFile(), "System", "Font"), QStringLiteral("Tahoma"));
    EXPECT_EQ(ini(AppPaths::programIniFile(), "General", "Bitrate"), QStringLiteral("128"));
    EXPECT_EQ(ini(AppPaths::sondrikIniFile(), "System", "Encoder"), dir.file("lame"));
    EXPECT_EQ(w.SkinName, QStringLiteral("Devoir"));
    EXPECT_EQ(w.SkinFile, dir.file("Skins/Devoir.mskn"));
    EXPECT_EQ(w.sideBar()->gradientBegin(), QColor(0, 0, 0x80));
    EXPECT_EQ(w.sideBar()->gradientEnd(), QColor(0, 0, 0));
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    EXPECT_EQ(w.size(), QSize(719, 489));

    // No show() is called here; the window shows itself and then emits shownAndLoaded, so the test
    // waits up to five seconds for the signal and finds the window visible.
    QSignalSpy loaded(&w, &TFormMain::shownAndLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(w.isVisible());
    // The CD page follows the shown window by itself.
    EXPECT_TRUE(waitFor([&] { return w.cdTab()->findChild<TCDRipperPage *>() != nullptr; }, 5000));
}

// The window is never shown in this test; every check runs on the widgets the constructor built.
TEST(StartUp, TheWindowOffersEveryMenuPageAndButton)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    // Titles are compared as a whole list, so both the set of menus and their order are fixed.
    const QStringList menus = {"Actions", "Wav MP3 Converter", "CD Ripper", "View", "Option", "Skins", "Help"};
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, menus);
    // menuItem matches menu title and item text exactly, so ampersands and the trailing spaces of
    // "Convert Wav <--> MP3 " and "About " are part of the names.
    for (const auto &[menu, item] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Actions", "Convert Wav <--> MP3 "}, {"Actions", "Rip CD"}, {"Wav MP3 Converter", "New Task"},
             {"Wav MP3 Converter", "Add Folder..."}, {"Wav MP3 Converter", "Clear List"},
             {"Wav MP3 Converter", "Pause / Resume"},
             {"Wav MP3 Converter", "Convert Mp3 to Wav (Decode)"}, {"CD Ripper", "Rip Tracks"}, {"CD Ripper", "Cancel"},
             {"Actions", "Quit"}, {"View", "&Show Toolbar"}, {"Option", "Option"}, {"Option", "Program Options..."},
             {"Skins", "Select a skin..."}, {"Help", "Content"}, {"Help", "About "}})
        EXPECT_NE(w.menuItem(menu, item), nullptr) << menu << " / " << item;
    EXPECT_EQ(w.menuItem("Help", "Content")->shortcut(), QKeySequence(Qt::Key_F1));

    EXPECT_EQ(w.pages()->tabText(0), QStringLiteral("Wav <-->MP3 Converter"));
    EXPECT_EQ(w.pages()->tabText(1), QStringLiteral("    CD Ripper    "));
    w.menuItem("Actions", "Rip CD")->trigger();
    EXPECT_EQ(w.pages()->currentIndex(), 1);
    // Switching to the tab builds its page at once (the window was never shown).
    EXPECT_NE(w.cdTab()->findChild<TCDRipperPage *>(), nullptr);

    // toolButton finds a button by its hint, not by its caption, and returns its action;
    // widgetForAction then gives the button widget.
    for (const char *hint : {"Create a new task", "Open a task", "Save the task", "Add audio files", "Remove",
                             "Clear the list", "Please audio files", "Pause", "Stop", "Convert Wav to MP3 (Encode)",
                             "Convert MP3 to Wav (Decode)"})
        EXPECT_NE(w.toolButton(hint), nullptr) << hint;
    // A click on "Add" adds files; its arrow offers them and a folder.
    auto *add = qobject_cast<QToolButton *>(w.toolBar()->widgetForAction(w.toolButton("Add audio files")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_NE(add->menu(), nullptr);
    EXPECT_EQ(add->menu()->actions(), (QList<QAction *>{w.ActionAddFiles, w.ActionAddFolder}));
    // The options button exists after construction but is hidden, and it runs the LAME options
    // action.
    EXPECT_FALSE(w.optionsButton()->isVisible());
    EXPECT_EQ(w.optionsButton()->defaultAction(), w.ActionLameOptions);

    // Headers are read from the model, not from the view, in column order; "File Size (Byte)" and
    // "Time" come before the similar "File Size" and "Duration".
    QStringList columns;
    for (int c = 0; c < w.fileList().model()->columnCount(); ++c)
        columns << w.fileList().model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(columns, (QStringList{"File Name", "File Location", "File Size (Byte)", "Time", "File Size", "Duration",
                                    "Status"}));
    EXPECT_TRUE(w.fileListView()->header()->sectionsMovable());

    // An empty shortcut in the table means the action must have none at all.
    struct ActionSpec {
        QAction *action;
        const char *caption;
        const char *category;
        QKeySequence shortcut;
    };
    const ActionSpec actions[] = {
        {w.ActionAddFiles, "&Add Files", "File", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {w.ActionAddFolder, "Add &Folder...", "File", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {w.ActionRemove, "&Remove", "Edit", QKeySequence(Qt::Key_Delete)},
        {w.ActionClearList, "&Clear List", "Edit", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {w.ActionEncode, "&Encode", "Actions", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {w.ActionDecode, "&Decode", "Actions", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {w.ActionOptions, "&Options", "Edit", {}},
        {w.ActionLameOptions, "&LAME Options", "Edit", {}},
        {w.ActionViewLog, "Last &Log", "View", {}},
        {w.ActionToolbar, "&Show Toolbar", "View", {}},
        {w.ActionToolbarIcons, "&Icons", "View", {}},
        {w.ActionToolbarCaptions, "&Captions", "View", {}},
        {w.ActionToolbarBoth, "&Both", "View", {}},
    };
    for (const ActionSpec &a : actions) {
        EXPECT_EQ(a.action->text(), QString::fromUtf8(a.caption));
        // The category is a dynamic property on each action, read back as a string.
        EXPECT_EQ(a.action->property("category").toString(), QString::fromUtf8(a.category)) << a.caption;
        EXPECT_EQ(a.action->shortcut(), a.shortcut) << a.caption;
    }

    // Separators are written as "-" so the expected list shows where each group of the list's
    // pop-up menu ends.
    QStringList popup;
    for (QAction *a : w.listMenu()->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"New Task", "Open Task", "Save Task", "-", "&Add Files", "Add &Folder...", "&Remove",
                                  "&Clear List", "-", "Play", "Pause", "Stop", "-", "&Encode", "&Decode"}));
}

// Version and Skin in the General section of sondrik.ini replace the built-in "2.0" and "Devoir".
TEST(StartUp, VersionComesFromSondrikIni)
{
    ProgramDir dir;
    dir.write("sondrik.ini", "[General]\nVersion=3.1\nSkin=Blue\n");
    ScriptedQuestions questions;
    TFormMain w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sondrik V3.1"));
    EXPECT_EQ(w.SkinName, QStringLiteral("Blue"));
}

// The folder made with false lacks kestrix.dat; the constructor shows one warning naming that
// file's full path, requests termination and writes no settings file.
TEST(StartUp, WithoutTheInfoFileTheProgramEnds)
{
    ProgramDir dir(false);
    ScriptedQuestions questions;
    // The single expected message box is scripted to be answered with OK.
    questions.answerMessageBox(IDOK);
    TFormMain w;
    EXPECT_TRUE(w.terminateRequested());
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text,
              QStringLiteral("Cannot find \"%1\".\r\n\r\nPlease re-install Kestrix and try again.").arg(dir.file("kestrix.dat")));
    EXPECT_EQ(questions.messageBoxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(questions.messageBoxes[0].flags, mb::OK | mb::ICONWARNING);
    // Nothing after the check ran: sondrik.ini was not written.
    EXPECT_FALSE(QFile::exists(dir.file("sondrik.ini")));
}

// Layouts 0, 1 and 4 all give icons only and are written back unchanged; 2 gives text only; with
// no Toolbar keys stored, layout 3 (captions under icons) is chosen, written to the program ini,
// and the toolbar is visible. Visible=0 hides the bar and unticks the Show Toolbar action.
TEST(StartUp, ToolbarSettings)
{
    struct Case {
        const char *stored;
        // Pointer to the QAction member expected to be ticked, applied to each new window with .*.
        QAction *TFormMain::*ticked;
        bool visible;
        const char *layoutAfter;
        Qt::ToolButtonStyle style;
    };
    const Case cases[] = {
        {"Layout=0\nVisible=1\n", &TFormMain::ActionToolbarIcons, true, "0", Qt::ToolButtonIconOnly},
        {"Layout=4\n", &TFormMain::ActionToolbarIcons, true, "4", Qt::ToolButtonIconOnly},
        {"Layout=1\n", &TFormMain::ActionToolbarIcons, true, "1", Qt::ToolButtonIconOnly},
        {"Layout=2\nVisible=0\n", &TFormMain::ActionToolbarCaptions, false, "2", Qt::ToolButtonTextOnly},
        {"", &TFormMain::ActionToolbarBoth, true, "3", Qt::ToolButtonTextUnderIcon},
    };
    for (const Case &c : cases) {
        // A fresh folder for each case, so no case sees settings written by another.
        ProgramDir dir;
        dir.write("kestrix.ini", QByteArray("[Toolbar]\n") + c.stored);
        ScriptedQuestions questions;
        TFormMain w;
        // Room for the captions, which give way in a narrower window.
        w.resize(1000, 489);
        w.show();
        EXPECT_TRUE((w.*c.ticked)->isChecked()) << c.stored;
        EXPECT_EQ(w.toolBar()->isVisible(), c.visible) << c.stored;
        EXPECT_EQ(w.ActionToolbar->isChecked(), c.visible) << c.stored;
        EXPECT_EQ(ini(AppPaths::programIniFile(), "Toolbar", "Layout"), QString::fromUtf8(c.layoutAfter)) << c.stored;
        EXPECT_EQ(w.toolBar()->toolButtonStyle(), c.style) << c.stored;
    }
}

// The Execute handlers are called directly, and each change reaches the program ini at once,
// without closing the window.
TEST(StartUp, ToolbarActionsAreStored)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.resize(1000, 489);
    w.show();
    w.ActionToolbarCaptionsExecute();
    EXPECT_TRUE(w.ActionToolbarCaptions->isChecked());
    EXPECT_FALSE(w.ActionToolbarBoth->isChecked());
    EXPECT_EQ(ini(AppPaths::programIniFile(), "Toolbar", "Layout"), QStringLiteral("2"));
    w.ActionToolbarExecute();
    EXPECT_FALSE(w.toolBar()->isVisible());
    EXPECT_EQ(ini(AppPaths::programIniFile(), "Toolbar", "Visible"), QStringLiteral("0"));
    // Hidden, the tool bar's own menu cannot be reached: the View menu brings it back.
    w.menuItem("View", "&Show Toolbar")->trigger();
    EXPECT_TRUE(w.toolBar()->isVisible());
    EXPECT_EQ(ini(AppPaths::programIniFile(), "Toolbar", "Visible"), QStringLiteral("1"));
    // Bringing the bar back keeps the captions-only style chosen before it was hidden, so the
    // encode button shows the caption "Encode".
    EXPECT_EQ(w.toolBar()->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(w.toolButton("Convert Wav to MP3 (Encode)")->text(), QStringLiteral("Encode"));
}

// A colour is stored as one integer: 255 gives pure red, QColor(255, 0, 0), so red sits in the
// lowest byte. With the background colour turned off, a readable image path gives the side bar a
// picture, and a path to no file gives none.
TEST(StartUp, SideBarBackground)
{
    {
        ProgramDir dir;
        dir.write("sondrik.ini", "[Others]\nBegin Color=255\nEnd Color=255\n");
        ScriptedQuestions questions;
        TFormMain w;
        EXPECT_EQ(w.sideBar()->color(), QColor(255, 0, 0));
        EXPECT_EQ(w.sideBar()->gradientBegin(), QColor(255, 0, 0));
    }
    {
        ProgramDir dir;
        // An 8 by 8 green PNG is saved into the program folder so that the stored path leads to a
        // real picture that can be loaded.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        picture.save(dir.file("side.png"));
        dir.write("sondrik.ini", QStringLiteral("[Others]\nUse Background Color=0\nBackground Image=%1\n")
                                     .arg(dir.file("side.png")).toUtf8());
        ScriptedQuestions questions;
        TFormMain w;
        EXPECT_TRUE(w.sideBar()->hasBackgroundImage());
    }
    {
        ProgramDir dir;
        dir.write("sondrik.ini", "[Others]\nUse Background Color=0\nBackground Image=/nonexistent.png\n");
        ScriptedQuestions questions; // a missing picture: no picture, no message
        TFormMain w;
        EXPECT_FALSE(w.sideBar()->hasBackgroundImage());
    }
}

// The stored x, y, width and height are ignored and the window keeps its 719 by 489 default; only
// maximized=1 has an effect.
TEST(StartUp, StoredPlacementOnlyKeepsTheMaximisedState)
{
    ProgramDir dir;
    dir.write("kestrix.ini", "[Form]\nx=5\ny=5\nwidth=300\nheight=200\nmaximized=0\n");
    {
        ScriptedQuestions questions;
        TFormMain w;
        EXPECT_EQ(w.size(), QSize(719, 489));
        EXPECT_FALSE(w.isMaximized());
    }
    dir.write("kestrix.ini", "[Form]\nx=5\ny=5\nwidth=300\nheight=200\nmaximized=1\n");
    ScriptedQuestions questions;
    TFormMain w;
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
}

// kestrix.log is read at start into GlobalVars.LogLines, split on CRLF with no empty line after
// the last. ActionListUpdate recomputes the enabled states: View Log follows whether any log lines
// exist, while an empty file list disables Clear, Encode, Decode and Remove.
TEST(StartUp, PreviousLogIsLoaded)
{
    ProgramDir dir;
    dir.write("kestrix.log", "Command: x\r\nline 2\r\n");
    ScriptedQuestions questions;
    TFormMain w;
    EXPECT_EQ(GlobalVars.LogLines, (QStringList{"Command: x", "line 2"}));
    w.ActionListUpdate();
    EXPECT_TRUE(w.ActionViewLog->isEnabled());
    // LogLines lives in global state, outside the window; emptying it is what disables View Log on
    // the next update.
    GlobalVars.LogLines.clear();
    w.ActionListUpdate();
    EXPECT_FALSE(w.ActionViewLog->isEnabled());
    EXPECT_FALSE(w.ActionClearList->isEnabled());
    EXPECT_FALSE(w.ActionEncode->isEnabled());
    EXPECT_FALSE(w.ActionDecode->isEnabled());
    EXPECT_FALSE(w.ActionRemove->isEnabled());
}

// kestrix.ini holds a line before any section, a non-numeric priority, a repeated section, a line
// with no equals sign and a 10000-character value. The start still finishes with Priority 0, so
// the later Priority=3 in the repeated section does not take effect, and the title falls back to
// 2.0.
TEST(StartUp, DamagedSettingsFilesDoNotStopTheProgram)
{
    ProgramDir dir;
    dir.write("kestrix.ini", "garbage\n[System]\nPriority=abc\nUnknown Key=keep me\n[System]\nPriority=3\nnoequals\n"
                             "[Audio]\nLowpassFreq=" + QByteArray(10000, 'x') + "\n");
    // A directory is created at the sondrik.ini path, so that file can be neither read nor
    // written.
    QDir().mkpath(dir.file("sondrik.ini"));
    ScriptedQuestions questions;
    // Any number of message boxes may appear; their texts are checked together afterwards.
    questions.allowUnexpected(); // the errors are reported in message boxes
    TFormMain w;
    EXPECT_FALSE(w.terminateRequested());
    EXPECT_EQ(GlobalVars.Priority, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sondrik V2.0"));
    QStringList texts;
    for (const auto &box : questions.messageBoxes)
        texts << box.text;
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("is not a valid floating point value")));
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("Unable to write to ") + dir.file("sondrik.ini")));
    // Closing rewrites kestrix.ini, which keeps both the unknown key and the line without an
    // equals sign.
    w.close();
    EXPECT_TRUE(dir.read("kestrix.ini").contains("Unknown Key=keep me"));
    EXPECT_TRUE(dir.read("kestrix.ini").contains("noequals"));
}

// A start that changes no setting leaves the settings files alone (each write
// replaces the file and flushes it to disk), and the media libraries are not
// loaded until something is played.
TEST(StartUp, AWarmStartWritesNothingAndLoadsNoMediaLibrary)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    {
        // The first window creates and writes the settings files; only the second start is
        // measured.
        TFormMain first;
        QSignalSpy loaded(&first, &TFormMain::shownAndLoaded);
        ASSERT_TRUE(loaded.wait(5000));
        first.close();
    }
    // A file's inode and the nanosecond part of its modification time. A write that replaces the
    // file normally gives a new inode, and any write moves the time, so an equal pair shows the
    // file was left alone. A file that cannot be stat'ed yields (0, 0).
    const auto identity = [](const QString &file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? std::pair(st.st_ino, st.st_mtim.tv_nsec)
                                                                     : std::pair(ino_t(0), long(0));
    };
    const auto programIni = identity(AppPaths::programIniFile());
    const auto sondrikIni = identity(AppPaths::sondrikIniFile());
    // Without this check, two failed stat calls would both give (0, 0) and the comparisons below
    // would pass.
    ASSERT_NE(programIni.first, ino_t(0));
    {
        TFormMain second;
        QSignalSpy loaded(&second, &TFormMain::shownAndLoaded);
        ASSERT_TRUE(loaded.wait(5000));
        second.close();
    }
    EXPECT_EQ(identity(AppPaths::programIniFile()), programIni);
    EXPECT_EQ(identity(AppPaths::sondrikIniFile()), sondrikIni);

    // On Linux, /proc/self/maps lists every library mapped into this process; after two starts,
    // neither the Qt Multimedia nor the PulseAudio library may appear there.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6Multimedia")) << "the media libraries are loaded at start";
    EXPECT_FALSE(mapped.contains("libpulse"));
}

// Closing writes the skin name to sondrik.ini and the placement to the program ini. SkinName is
// set directly on the shown window just before close, and the stored value follows it.
TEST(Closing, StoresPlacementAndSkin)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    {
        TFormMain w;
        w.show();
        w.SkinName = "None";
        w.close();
    }
    EXPECT_EQ(ini(AppPaths::sondrikIniFile(), "General", "Skin"), QStringLiteral("None"));
    EXPECT_NE(ini(AppPaths::programIniFile(), "Form", "width"), QStringLiteral("<missing>"));
    EXPECT_EQ(ini(AppPaths::programIniFile(), "Form", "maximized"), QStringLiteral("0"));
}

} // namespace
