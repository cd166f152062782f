/*
 * Tests skin handling: listing skins from file names, the select-skin form's OK, import, export
 * and delete, rejecting broken skins with a message naming the file and the cause, refusing pipes,
 * folders and devices without opening them, placing pictures relative to the skin's folder,
 * filling in the colours a short skin leaves out, and checking every shipped skin on the real main
 * window. The skin engine changes the application-wide palette and style sheet, so tests check
 * plainLook() after failures, and one test clears the skin at its end. Message boxes and file
 * dialogs are answered from ScriptedQuestions scripts queued before each action, and the answers
 * are used in queue order.
 */
#include "app/colorcontrast.h"
#include "app/mainwindow.h"
#include "app/selectskinform.h"
#include "app/sidebar.h"
#include "app/skinengine.h"
#include "settings/apppaths.h"
#include "settings/errors.h"
#include "settings/inifile.h"
#include "settings/ui/lameoptionsdialog.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns the visible entries in list order.
QStringList listEntries(const TSelectSkinForm &form)
{
    QStringList entries;
    for (int i = 0; i < form.SkinList->count(); ++i)
        entries << form.SkinList->item(i)->text();
    return entries;
}

QString currentEntry(const TSelectSkinForm &form)
{
    return form.SkinList->currentItem() ? form.SkinList->currentItem()->text() : QStringLiteral("<none>");
}

QByteArray shippedSkin(const QString &name)
{
    // Reads a shipped skin from the source tree. If it cannot be opened, the failure is recorded
    // and the empty data is returned so the test can carry on.
    QFile f(SourceDir() + "/data/Skins/" + name + ".mskn");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// A program folder whose Skins folder holds the shipped skins and some odd files.
struct SkinFolder : ProgramDir {
    SkinFolder()
    {
        // Blue.mskn gets the Midnight skin's content, so the entry name has to come from the file
        // name rather than from the file's content.
        write("Skins/Devoir.mskn", shippedSkin("Devoir"));
        write("Skins/Blue.mskn", shippedSkin("Midnight"));
    }
};

bool plainLook()
{
    // All three must hold: no skin loaded, no application style sheet, and the style's own window
    // colour.
    return !SkinEngine().hasSkin() && qApp->styleSheet().isEmpty()
           && QApplication::palette().color(QPalette::Window)
                  == QApplication::style()->standardPalette().color(QPalette::Window);
}

TEST(SkinList, EntriesComeFromFileNames)
{
    QTemporaryDir user, app;
    auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // Besides proper skins: a name with two dots, a file without a suffix, a non-skin text file, a
    // dot-file, and (below) a folder named like a skin.
    for (const char *name : {"Devoir.mskn", "Blue.mskn", "Night.sky.mskn", "README", "notes.txt", ".hidden.mskn"})
        touch(app.filePath(name));
    QDir().mkpath(app.filePath("Folder.mskn"));
    touch(user.filePath("Amber.mskn"));
    touch(user.filePath("Blue.mskn"));

    // In the expected list, README and the folder are gone, "Night.sky.mskn" becomes "Night",
    // "notes.txt" becomes "notes" and ".hidden.mskn" becomes an empty entry.
    EXPECT_EQ(SkinEntries({app.path()}), QStringList({"Blue", "Devoir", "Night", "notes", ""}));
    // The per-user folder joins in; a skin in both folders is listed once.
    EXPECT_EQ(SkinEntries({user.path(), app.path()}), QStringList({"Amber", "Blue", "Devoir", "Night", "notes", ""}));
    // A folder that does not exist yields no entries rather than an error.
    EXPECT_EQ(SkinEntries({app.filePath("missing")}), QStringList());

    // The user's copy comes first; Night's skin file is Night.mskn, wherever the entry came from.
    ProgramDir dir;
    EXPECT_EQ(SkinFileOfEntry("Blue", {user.path(), app.path()}), user.filePath("Blue.mskn"));
    EXPECT_EQ(SkinFileOfEntry("Devoir", {user.path(), app.path()}), app.filePath("Devoir.mskn"));
    // "Night" resolves to Skins/Night.mskn in the program folder, which is why a ProgramDir is
    // created just above.
    EXPECT_EQ(SkinFileOfEntry("Night", {user.path(), app.path()}), dir.file("Skins/Night.mskn"));
}

TEST(SelectSkinForm, ListsNoneAndTheSkinsAndSelectsTheCurrentOne)
{
    SkinFolder dir;
    ScriptedQuestions questions;
    QWidget owner;
    owner.show();
    for (const auto &[name, expected] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Devoir", "Devoir"}, {"Blue", "Blue"}, {"devoir", "None"}, {"Gone", "None"}}) {
        QString skinName = name;
        TSelectSkinForm form(skinName, &owner);
        form.show();
        EXPECT_EQ(listEntries(form), QStringList({"None", "Blue", "Devoir"}));
        EXPECT_EQ(currentEntry(form), QString(expected)) << name;
        EXPECT_FALSE(owner.isEnabled());
        form.CancelButton->click();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(form.isVisible());
        // Cancel re-enables the owner and leaves the caller's string untouched. OK, in the next
        // test, writes into it.
        EXPECT_EQ(skinName, QString(name));
    }
    // A missing Skins folder leaves "None" alone.
    ProgramDir empty;
    QString skinName = "Devoir";
    TSelectSkinForm form(skinName, &owner);
    form.show();
    EXPECT_EQ(listEntries(form), QStringList({"None"}));
}

TEST(SelectSkinForm, OkAppliesTheChosenSkinOrNone)
{
    SkinFolder dir;
    ScriptedQuestions questions;
    QWidget owner;
    QString skinName = "None";
    TSelectSkinForm form(skinName, &owner);

    form.show();
    form.SkinList->setCurrentRow(listEntries(form).indexOf("Devoir"));
    form.OKButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(skinName, QStringLiteral("Devoir"));
    EXPECT_EQ(SkinEngine().skin().name, QStringLiteral("Devoir"));
    EXPECT_EQ(SkinEngine().skinFile(), dir.file("Skins/Devoir.mskn"));
    // The window colour after applying the Devoir skin.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#e6ebf2"));

    // A double click is OK too.
    form.show();
    const int none = 0;
    QListWidgetItem *item = form.SkinList->item(none);
    form.SkinList->setCurrentItem(item);
    // The signal is emitted directly, with the item made current first, as a real double click
    // would do.
    Q_EMIT form.SkinList->itemDoubleClicked(item);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(skinName, QStringLiteral("None"));
    EXPECT_TRUE(plainLook());

    // Every entry deleted and OK: nothing changes.
    form.show();
    // With the list emptied there is no current item, so OK changes nothing and shows no message.
    form.SkinList->clear();
    form.OKButton->click();
    EXPECT_EQ(skinName, QStringLiteral("None"));
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST(SelectSkinForm, ImportCopiesANewSkinAndNeverReplacesOne)
{
    SkinFolder dir;
    ScriptedQuestions questions;
    QTemporaryDir outside;
    const QString fresh = outside.filePath("Amber.mskn");
    QFile::copy(SourceDir() + "/data/Skins/Graphite.mskn", fresh);
    const QString clash = outside.filePath("Devoir.mskn");
    QFile(clash).open(QIODevice::WriteOnly);

    QWidget owner;
    QString skinName = "Blue";
    TSelectSkinForm form(skinName, &owner);
    form.show();
    // Three file answers are queued: a new skin, one that clashes with an existing name, and an
    // empty one that cancels.
    questions.answerFiles({fresh}).answerFiles({clash}).answerFiles({});

    form.SkinList->setCurrentRow(0);
    form.ImportButton->click();
    EXPECT_EQ(dir.read("Skins/Amber.mskn"), shippedSkin("Graphite"));
    EXPECT_EQ(listEntries(form), QStringList({"None", "Amber", "Blue", "Devoir"}));
    // After the import the list is rebuilt and the current skin, Blue, is selected again, not the
    // row chosen before.
    EXPECT_EQ(currentEntry(form), QStringLiteral("Blue"));
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(questions.fileDialogs[0].kind, FileDialogRequest::OpenFile);
    // The filter is a description and a pattern separated by "|".
    EXPECT_EQ(questions.fileDialogs[0].filter, QStringLiteral("Skin files (*.mskn)|*.mskn"));

    form.ImportButton->click();
    // Importing a name that already exists leaves the existing file's content as it was.
    EXPECT_EQ(dir.read("Skins/Devoir.mskn"), shippedSkin("Devoir"));
    form.ImportButton->click(); // cancelled
    // After the clash and the cancel, only Devoir, Blue and Amber are in the folder.
    EXPECT_EQ(QDir(dir.file("Skins")).entryList(QDir::Files).size(), 3);
}

TEST(SelectSkinForm, ExportCopiesTheSelectedSkinAndNeverReplacesAFile)
{
    SkinFolder dir;
    ScriptedQuestions questions;
    QTemporaryDir outside;
    const QString existing = dir.write("out/Mine.mskn", "keep me");
    QWidget owner;
    QString skinName = "Devoir";
    TSelectSkinForm form(skinName, &owner);
    form.show();
    questions.answerFiles({outside.filePath("Copy.mskn")}).answerFiles({existing});

    form.OutportButton->click();
    EXPECT_EQ(QFile(outside.filePath("Copy.mskn")).size(), shippedSkin("Devoir").size());
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    // Export asks for a save name and adds the skin suffix when none is typed.
    EXPECT_EQ(questions.fileDialogs[0].kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(questions.fileDialogs[0].defaultSuffix, QStringLiteral("mskn"));

    form.OutportButton->click();
    // An existing target keeps its content.
    EXPECT_EQ(dir.read("out/Mine.mskn"), QByteArray("keep me"));

    // With no entry selected nothing is asked.
    form.SkinList->clearSelection();
    form.OutportButton->click();
    form.DelectButton->click();
    // Still two dialogs and no messages: with nothing selected, neither export nor delete asks
    // anything.
    EXPECT_EQ(questions.fileDialogs.size(), 2);
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
}

TEST(SelectSkinForm, DeleteAsksThenRemovesTheFileAndTheEntry)
{
    SkinFolder dir;
    ScriptedQuestions questions;
    QWidget owner;
    QString skinName = "Devoir";
    TSelectSkinForm form(skinName, &owner);
    form.show();
    // No, Yes, Yes: the third answer is for deleting "None", which asks too. pending() at the end
    // checks that all three were used.
    questions.answerMessageBox(IDNO).answerMessageBox(IDYES).answerMessageBox(IDYES);

    form.SkinList->setCurrentRow(listEntries(form).indexOf("Blue"));
    form.DelectButton->click(); // No
    EXPECT_TRUE(QFile::exists(dir.file("Skins/Blue.mskn")));
    form.DelectButton->click(); // Yes
    EXPECT_FALSE(QFile::exists(dir.file("Skins/Blue.mskn")));
    EXPECT_EQ(listEntries(form), QStringList({"None", "Devoir"}));
    ASSERT_GE(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, QStringLiteral("Are you sure to delete the skin?"));
    EXPECT_EQ(questions.messageBoxes[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(questions.messageBoxes[0].flags, mb::YESNO | mb::ICONINFORMATION);

    // "None" leaves the list; no file is touched.
    form.SkinList->setCurrentRow(0);
    form.DelectButton->click();
    EXPECT_EQ(listEntries(form), QStringList({"Devoir"}));
    // Removing "None" drops only the list entry. The folder still holds Devoir.mskn.
    EXPECT_EQ(QDir(dir.file("Skins")).entryList(QDir::Files), QStringList({"Devoir.mskn"}));
    EXPECT_FALSE(questions.pending());
}

TEST(SkinEngine, BrokenFilesLeaveThePlainLookWithAMessage)
{
    ProgramDir dir;
    const QByteArray good = shippedSkin("Meadow");
    const QByteArray head = "[Kestrix Skin]\nWindow=#eeeeee\nWindowText=#111111\nBase=#ffffff\nText=#111111\n"
                            "Highlight=#3355aa\nHighlightedText=#ffffff\n";
    const struct {
        const char *name;
        QByteArray content;
        const char *says;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a text file"},
        {"text", "just some notes\n", "begins with the line [Kestrix Skin]"},
        {"cut header", "[Kestrix Skin]\nWindow=#eeeeee\n", "sets no WindowText colour"},
        {"bad colour", head + "Button=#12345z\n", "\"#12345z\", which is not a colour (line 8)"},
        {"short rgba", head + "MenuHover=rgba(1, 2, 3)\n", "\"rgba(1, 2, 3)\", which is not a colour (line 8)"},
        {"rgb out of range", head + "Border=rgb(1, 2, 300)\n", "which is not a colour (line 8)"},
        {"no equals", head + "Window #eeeeee\n", "not Key=Value (line 8)"},
        {"unknown section", head + "[Colours]\n", "unknown section [Colours]"},
        {"open brace", head + "[Style Sheet]\nQMenu {\n color: red;\n", "never closed (line 9)"},
        {"extra brace", head + "[Style Sheet]\nQMenu { color: red; }\n}\n", "without its \"{\" (line 10)"},
        {"open comment", head + "[Style Sheet]\n/* QMenu { }\n", "comment that is never closed"},
        {"unknown value", head + "[Style Sheet]\nQMenu { color: @Ink; }\n", "\"@Ink\""},
        {"unparsable", head + "[Style Sheet]\nQMenu { color: red; } QLabel color: blue; }{\n", "line"},
        {"garbled sheet", head + "[Style Sheet]\nQMenu { color: red;; ]] }\n", "cannot be read"},
        {"open url", head + "[Style Sheet]\nQLabel { image: url(x.png; }\n", "url( that is never closed (line 9)"},
    };
    for (const auto &c : cases) {
        // Each case starts from a working skin, which the broken one replaces.
        const QString goodFile = dir.write("Skins/Good.mskn", good);
        // Each case first applies a good skin, so the checks show that a broken skin removes the
        // current one and does not leave it half applied.
        ASSERT_EQ(SkinEngine().setSkinFile(goodFile), TSkinEngine::Applied) << SkinEngine().error().toStdString();

        ScriptedQuestions questions;
        questions.answerMessageBox(IDOK);
        const QString file = dir.write(QStringLiteral("Skins/%1.mskn").arg(c.name), c.content);
        EXPECT_EQ(ApplySkinFile(file, false), TSkinEngine::Broken) << c.name;
        EXPECT_TRUE(plainLook()) << c.name;
        ASSERT_EQ(questions.messageBoxes.size(), 1) << c.name;
        const QString text = questions.messageBoxes[0].text;
        // The warning must name the file's full path as well as the cause, with OK and a warning
        // icon.
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.name << ": " << text.toStdString();
        EXPECT_EQ(questions.messageBoxes[0].flags, mb::OK | mb::ICONWARNING);
    }
}

TEST(SkinEngine, AMissingFileIsReportedOnlyWhenAsked)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    // A missing skin returns Missing either way. It is reported only when the second argument is
    // true.
    EXPECT_EQ(ApplySkinFile(dir.file("Skins/Gone.mskn"), false), TSkinEngine::Missing);
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    questions.answerMessageBox(IDOK);
    EXPECT_EQ(ApplySkinFile(dir.file("Skins/Gone.mskn"), true), TSkinEngine::Missing);
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains("cannot be found"));
    EXPECT_TRUE(plainLook());
}

// Opens the named pipes for writing once `seconds` have passed, which frees
// a reader blocked on one; fired() then says that something blocked.
class PipeWatchdog {
public:
    // The thread waits until the time runs out or the destructor stops it. The predicate form
    // returns true once stopped, and the thread then leaves without touching any pipe. After a
    // timeout it sets the fired flag and opens each pipe's write end without blocking. That
    // succeeds only if a reader is waiting, frees that reader, and is closed again at once.
    PipeWatchdog(QStringList pipes, int seconds)
        : m_thread([this, pipes, seconds] {
              std::unique_lock lock(m_mutex);
              if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopped; }))
                  return;
              m_fired = true;
              for (const QString &pipe : pipes) {
                  const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    // The stop flag is set under the lock before notifying, so the thread cannot miss the wake-up.
    // join then waits for it to end.
    ~PipeWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Read under the same lock the thread writes it under.
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    bool m_fired = false;
    // Declared last, so the mutex, condition and flags exist before the thread starts using them.
    std::thread m_thread;
};

// A skin, or a picture its style sheet names, that is a pipe, a folder or a
// device is refused by name, without being opened: a pipe would stop the
// program until something wrote to it.
TEST(SkinEngine, OnlyPlainFilesAreRead)
{
    ProgramDir dir;
    const QByteArray withPicture = shippedSkin("Meadow") + "[Style Sheet]\n\nQLabel { background-image: url(%1); }\n";
    QDir().mkpath(dir.file("Skins/Folder.mskn"));
    QDir().mkpath(dir.file("Skins/folder.png"));
    for (const char *pipe : {"Skins/Pipe.mskn", "Skins/pipe.png"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(pipe)).constData(), 0600), 0);
    // A symbolic link to a device, under a skin's name.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("Skins/Device.mskn")));
    // The picture's url line comes three lines after the shipped text: "[Style Sheet]", an empty
    // line, then the rule. With 20 newlines in Meadow the reported line is 23, provided the file
    // ends with a newline.
    const int sheetLine = int(shippedSkin("Meadow").count('\n')) + 3;
    const struct {
        const char *file;
        // Cases with no content use an entry prepared above. The others are written as a skin that
        // names the picture.
        QByteArray content; // written unless empty
        QString says;
    } cases[] = {
        {"Skins/Pipe.mskn", {}, "is a named pipe, not a skin file."},
        {"Skins/Folder.mskn", {}, "is a folder, not a skin file."},
        {"Skins/Device.mskn", {}, "is a device, not a skin file."},
        {"Skins/PipePicture.mskn", QByteArray(withPicture).replace("%1", "pipe.png"),
         QStringLiteral("uses the picture \"pipe.png\", which is a named pipe, not a picture file (line %1).")
             .arg(sheetLine)},
        {"Skins/FolderPicture.mskn", QByteArray(withPicture).replace("%1", "\"folder.png\""),
         "uses the picture \"folder.png\", which is a folder"},
        {"Skins/DevicePicture.mskn", QByteArray(withPicture).replace("%1", " '/dev/zero' "),
         "uses the picture \"/dev/zero\", which is a device"},
    };
    // If any check opened a pipe for reading, it would hang until this fires after 10 seconds.
    // fired() then fails the test instead of leaving it blocked.
    PipeWatchdog watchdog({dir.file("Skins/Pipe.mskn"), dir.file("Skins/pipe.png")}, 10);
    for (const auto &c : cases) {
        const QString file = c.content.isEmpty() ? dir.file(c.file) : dir.write(c.file, c.content);
        ScriptedQuestions questions;
        questions.answerMessageBox(IDOK);
        EXPECT_EQ(ApplySkinFile(file, true), TSkinEngine::Broken) << c.file;
        EXPECT_TRUE(plainLook()) << c.file;
        ASSERT_EQ(questions.messageBoxes.size(), 1) << c.file;
        // The message quotes the full path and then gives the reason. Pictures written bare, in
        // double quotes, or in single quotes with spaces are all reported with plain double
        // quotes.
        EXPECT_TRUE(questions.messageBoxes[0].text.contains(QStringLiteral("\"%1\" %2").arg(file, c.says)))
            << questions.messageBoxes[0].text.toStdString();
    }
    EXPECT_FALSE(watchdog.fired()) << "a pipe was opened and blocked";
}

// The other places a skin or a picture is read from a name the user gave:
// importing a skin, and the side bar's picture.
TEST(SkinEngine, ImportAndSideBarPictureRefuseAPipe)
{
    SkinFolder dir;
    QTemporaryDir outside;
    const QString pipe = outside.filePath("Pipe.mskn");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    PipeWatchdog watchdog({pipe}, 10);

    ScriptedQuestions questions;
    QWidget owner;
    QString skinName = "Blue";
    TSelectSkinForm form(skinName, &owner);
    questions.answerFiles({pipe}).answerMessageBox(IDOK);
    // The pipe must be refused with a message and not copied into the Skins folder.
    form.ImportButton->click();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_EQ(questions.messageBoxes[0].text, QStringLiteral("\"%1\" is a named pipe, not a skin file.").arg(pipe));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Skins/Pipe.mskn")));

    TSideBar bar;
    try {
        // The side bar reports a bad picture by throwing KError. ADD_FAILURE records the case
        // where nothing is thrown.
        bar.setBackgroundImage(pipe);
        ADD_FAILURE() << "a pipe was taken for a picture";
    } catch (const KError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot load the picture \"%1\": it is a named pipe.").arg(pipe));
    }
    EXPECT_FALSE(watchdog.fired()) << "a pipe was opened and blocked";
}

// A relative picture name belongs to the skin's folder, not to the folder
// the program was started in; resources and absolute names stay as written.
TEST(SkinEngine, PicturesAreTakenFromTheSkinsFolder)
{
    ProgramDir dir;
    QDir().mkpath(dir.file("Skins/pics"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file("Skins/pics/red.png")));
    // Three pictures: one relative, one a resource, one quoted and missing.
    const QString skin = dir.write("Skins/Pictured.mskn",
                                   shippedSkin("Meadow") + "[Style Sheet]\n"
                                                           "QLabel#pictured { background-image: url(pics/red.png); }\n"
                                                           "QLabel#resource { image: url(:/none.png); }\n"
                                                           "QLabel#missing { image: url(\"gone.png\"); }\n");
    ASSERT_EQ(SkinEngine().setSkinFile(skin), TSkinEngine::Applied) << SkinEngine().error().toStdString();
    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(\"%1\")").arg(dir.file("Skins/pics/red.png"))))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(:/none.png)"))) << sheet.toStdString();
    // A missing relative picture is still rewritten to an absolute path in the Skins folder. Only
    // resources stay as written.
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(\"%1\")").arg(dir.file("Skins/gone.png")))) << sheet.toStdString();

    // Qt draws the picture from there, whatever the working folder.
    const QString saved = QDir::currentPath();
    // The working folder is moved to the root to show that drawing does not depend on it. It is
    // restored before any check, so a failure cannot leave it changed.
    QDir::setCurrent(QDir::rootPath());
    QLabel label;
    label.setObjectName("pictured");
    label.resize(20, 20);
    const QImage drawn = label.grab().toImage();
    QDir::setCurrent(saved);
    // The centre pixel shows that the picture was found and drawn.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::red));
    // An empty name clears the skin, so the application-wide sheet does not reach later tests.
    SkinEngine().setSkinFile(QString());
}

TEST(SkinEngine, AShortSkinIsCompletedAndValuesReachTheSheet)
{
    // Covers a byte order mark, a ";" comment, a section name in other case, CRLF endings, spaces
    // around a value, a named colour, an inline comment, a free value (Radius) and a placeholder
    // in other case (@highlight).
    const TSkin skin = ParseSkin("\xEF\xBB\xBF; comment\r\n[kestrix skin]\r\nName = Short \r\nWindow=#102030\r\n"
                                 "WindowText=white\r\nBase=#000000\r\nText=#ffffff ; inline comment\r\n"
                                 "Highlight=#ff8800\r\nHighlightedText=#000000\r\nRadius=5px\r\n"
                                 "[Style Sheet]\r\nQPushButton { border-radius: @Radius; color: @highlight; }\r\n",
                                 "short.mskn");
    EXPECT_EQ(skin.name, QStringLiteral("Short"));
    // Button takes the Window colour and ButtonText the WindowText colour when the skin does not
    // set them.
    EXPECT_EQ(skin.palette.color(QPalette::Button), QColor("#102030"));
    EXPECT_EQ(skin.palette.color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(skin.palette.color(QPalette::Text), QColor(Qt::white));
    // A side bar colour that is not given stays invalid.
    EXPECT_FALSE(skin.sideBarBegin.isValid());
    EXPECT_EQ(skin.styleSheet.trimmed(), QStringLiteral("QPushButton { border-radius: 5px; color: #ff8800; }"));
    // The controls' colours it leaves out follow the palette.
    for (const SkinLookKey &k : LookKeys())
        EXPECT_TRUE((skin.look.*k.color).isValid()) << k.key;
    EXPECT_EQ(skin.look.menuTop, QColor("#102030"));
    EXPECT_EQ(skin.look.menuText, QColor(Qt::white));
    EXPECT_EQ(skin.look.headerText, QColor(Qt::white));
    EXPECT_EQ(skin.look.groupTitle, QColor("#ff8800"));

    // A skin's own, in either notation.
    const TSkin devoir = ParseSkin(shippedSkin("Devoir"), "Devoir.mskn");
    EXPECT_EQ(devoir.look.menuTop, QColor("#3f74c0"));
    // Devoir writes this colour in rgba notation, which keeps its alpha of 50.
    EXPECT_EQ(devoir.look.menuHover, QColor(255, 255, 255, 50));
    EXPECT_TRUE(devoir.styleSheet.isEmpty());
}

// A skin may add a style sheet to what its colours draw; the next skin
// without one takes it away again.
TEST(SkinEngine, ASkinsStyleSheetComesAndGoesWithIt)
{
    ProgramDir dir;
    const QString sheeted = dir.write("Skins/Sheeted.mskn", shippedSkin("Meadow") + "[Style Sheet]\nQLabel { color: @Border; }\n");
    const QString plain = dir.write("Skins/Plain.mskn", shippedSkin("Meadow"));
    ASSERT_EQ(SkinEngine().setSkinFile(sheeted), TSkinEngine::Applied) << SkinEngine().error().toStdString();
    // @Border is replaced by the look's border colour in #rrggbb form.
    EXPECT_EQ(qApp->styleSheet().trimmed(), "QLabel { color: " + SkinEngine().skin().look.border.name() + "; }");
    QLabel label("text");
    // Polishing applies the application style sheet, so the label's text colour becomes the border
    // colour.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), SkinEngine().skin().look.border);
    ASSERT_EQ(SkinEngine().setSkinFile(plain), TSkinEngine::Applied);
    // A skin without a [Style Sheet] section clears the sheet the previous skin set.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Colours that differ only by a gradient's first or last step.
bool near(const QColor &a, const QColor &b)
{
    // Up to 12 per channel: (100,100,100) and (110,95,112) count as near.
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
           && std::abs(a.blue() - b.blue()) <= 12;
}

// Every shipped skin applies to the main window without a message and keeps
// its text readable. With KESTRIX_SCREENSHOT_DIR set (scripts/screenshots runs
// this under Xvfb) it also saves a picture of the main window in each skin.
TEST(ShippedSkins, ApplyToTheMainWindowAndStayReadable)
{
    const QStringList shipped = QDir(SourceDir() + "/data/Skins").entryList({"*.mskn"}, QDir::Files);
    ASSERT_GE(shipped.size(), 4);
    ASSERT_TRUE(shipped.contains("Devoir.mskn"));
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");

    // "None" is tried first, then each shipped skin by its name without the suffix.
    QStringList names = {"None"};
    for (const QString &file : shipped)
        names << QFileInfo(file).completeBaseName();
    for (const QString &name : names) {
        ProgramDir dir;
        QDir().mkpath(dir.file("Skins"));
        for (const QString &file : shipped)
            QFile::copy(BuiltProgramDir() + "/Skins/" + file, dir.file("Skins/" + file));
        // The skin is chosen in the settings before the window is built, so the window applies it
        // at start.
        IniFile(AppPaths::sondrikIniFile()).writeString("General", "Skin", name);
        ScriptedQuestions questions;
        TFormMain w;
        EXPECT_EQ(w.SkinName, name);
        w.show();
        QTest::qWait(100);
        if (name == "None") {
            EXPECT_TRUE(plainLook());
        } else {
            const TSkin skin = LoadSkinFile(dir.file("Skins/" + name + ".mskn"));
            EXPECT_EQ(SkinEngine().skin().name, name);
            EXPECT_EQ(w.palette().color(QPalette::Window), skin.palette.color(QPalette::Window)) << name.toStdString();
            const QPalette &p = skin.palette;
            for (const auto &[fg, bg] : std::initializer_list<std::pair<QPalette::ColorRole, QPalette::ColorRole>>{
                     {QPalette::WindowText, QPalette::Window},
                     {QPalette::Text, QPalette::Base},
                     {QPalette::ButtonText, QPalette::Button},
                     {QPalette::HighlightedText, QPalette::Highlight},
                     {QPalette::ToolTipText, QPalette::ToolTipBase}})
                EXPECT_GE(ContrastRatio(p.color(fg), p.color(bg)), 4.5) << name.toStdString() << " role " << int(fg);
            EXPECT_GE(ContrastRatio(skin.sideBarText, skin.sideBarBegin), 4.5) << name.toStdString();
            EXPECT_EQ(w.sideBar()->textColor(), skin.sideBarText);
            EXPECT_EQ(w.sideBar()->gradientBegin(), skin.sideBarBegin);
            // The menu bar is drawn in the skin's colours, top to bottom,
            // with its border line under it.
            const QImage bar = w.menuBar()->grab().toImage();
            // Three pixels in from the right edge. Rows 0 and height-2 are compared loosely
            // because of the gradient's end steps; the last row, the border line, must match
            // exactly.
            const int x = bar.width() - 3;
            EXPECT_TRUE(near(bar.pixelColor(x, 0), skin.look.menuTop)) << name.toStdString();
            EXPECT_TRUE(near(bar.pixelColor(x, bar.height() - 2), skin.look.menuBottom)) << name.toStdString();
            EXPECT_EQ(bar.pixelColor(x, bar.height() - 1), skin.look.border) << name.toStdString();
        }
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            EXPECT_TRUE(w.grab().save(shots + "/main-" + name.toLower() + ".png"));
            // The controls the program's dialogs are made of.
            QDialog sampler;
            // The layouts and controls are owned by the dialog and deleted with it.
            auto *layout = new QVBoxLayout(&sampler);
            auto *group = new QGroupBox("Encoding", &sampler);
            auto *form = new QFormLayout(group);
            auto *combo = new QComboBox(group);
            combo->addItems({"128 kbit/s", "192 kbit/s"});
            form->addRow("Bitrate:", combo);
            form->addRow("Quality:", new QSpinBox(group));
            form->addRow("Output folder:", new QLineEdit("/home/user/Music", group));
            form->addRow(new QCheckBox("Delete the source files", group));
            auto *radio = new QRadioButton("Variable bitrate", group);
            radio->setChecked(true);
            form->addRow(radio);
            auto *slider = new QSlider(Qt::Horizontal, group);
            slider->setValue(40);
            form->addRow("Speed:", slider);
            layout->addWidget(group);
            auto *bar = new QProgressBar(&sampler);
            bar->setValue(60);
            layout->addWidget(bar);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sampler);
            layout->addWidget(buttons);
            sampler.show();
            QTest::qWait(50);
            EXPECT_TRUE(sampler.grab().save(shots + "/dialog-" + name.toLower() + ".png"));
        }
        w.close();
    }
}

// Confirming the LAME options (for their encoder settings) leaves every skin
// its own side bar colours at the next start; a colour tried on the "Others"
// page and cancelled goes at once.
TEST(ShippedSkins, ConfirmingTheLameOptionsKeepsTheSkinsSideBar)
{
    ProgramDir dir;
    QDir().mkpath(dir.file("Skins"));
    QFile::copy(BuiltProgramDir() + "/Skins/Midnight.mskn", dir.file("Skins/Midnight.mskn"));
    IniFile(AppPaths::sondrikIniFile()).writeString("General", "Skin", "Midnight");
    const TSkin skin = LoadSkinFile(dir.file("Skins/Midnight.mskn"));
    ScriptedQuestions questions;
    {
        TFormMain w;
        w.show();
        // Queues green as the answer to the colour question raised on the options dialog.
        questions.answerColor(0x00FF00);
        // With the window as context, the timer fires inside the modal dialog's loop. It clicks
        // SpeedButtonBC, which takes the scripted colour, and then cancels.
        QTimer::singleShot(0, &w, [&w] {
            auto *d = w.findChild<TFormLameOptions *>();
            ASSERT_NE(d, nullptr);
            d->SpeedButtonBC->click();
            d->ButtonCancel->click();
        });
        w.menuItem("Option", "Option")->trigger();
        // After the cancel, the tried colour must be gone at once.
        EXPECT_EQ(w.sideBar()->gradientBegin(), skin.sideBarBegin);

        // A second round that confirms the options without changing anything.
        QTimer::singleShot(0, &w, [&w] { w.findChild<TFormLameOptions *>()->ButtonOK->click(); });
        w.menuItem("Option", "Option")->trigger();
        EXPECT_EQ(w.sideBar()->gradientBegin(), skin.sideBarBegin);
        w.close();
    }
    // A new window reads the settings again, so the side bar colours must still be the skin's own.
    TFormMain again;
    EXPECT_EQ(again.sideBar()->gradientBegin(), skin.sideBarBegin);
    EXPECT_EQ(again.sideBar()->gradientEnd(), skin.sideBarEnd);
}

// A skin that cannot be used at start-up still leaves a working window.
TEST(ShippedSkins, ABrokenStartSkinIsReportedAndTheWindowWorks)
{
    ProgramDir dir;
    // Devoir is the skin used when none is chosen. Here its file is unreadable.
    dir.write("Skins/Devoir.mskn", "not a skin at all");
    ScriptedQuestions questions;
    questions.answerMessageBox(IDOK);
    TFormMain w;
    // The broken skin is reported once, the window does not ask to end, it keeps the plain look,
    // and its commands still switch pages.
    EXPECT_FALSE(w.terminateRequested());
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(dir.file("Skins/Devoir.mskn")));
    EXPECT_TRUE(plainLook());
    w.menuItem("Actions", "Rip CD")->trigger();
    EXPECT_EQ(w.pages()->currentIndex(), 1);
}

} // namespace
