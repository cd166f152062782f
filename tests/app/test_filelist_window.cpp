/*
 * Tests of the main window's file list, driven through its menus, tool buttons, popup items, drops
 * and list controller, checking the rows of the model, the list file at AppPaths::listFile()
 * written as CRLF lines, and the folder remembered for dialogs. Each test builds a TFormMain
 * through start(), which returns once the window signals shownAndLoaded, and several tests reset
 * and start it again to see what survives a restart. ScriptedQuestions answers file dialogs and
 * message boxes from answers queued beforehand and records each request, so tests can check what
 * was asked. settle() flushes posted events, because some rewrites of the list file happen only
 * back in the event loop.
 */
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/skinengine.h"
#include "batch/filelist.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/utilfuncs.h"
#include "support/foldersnapshot.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"
#include "support/smallfs.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Turns a UTF-8 literal into a QString; the file builds its paths, captions and expected texts
// with it.
QString S(const char *text) { return QString::fromUtf8(text); }

// Lets posted calls (the list file rewrite after deletions) run.
void settle()
{
    // Three rounds rather than one, so a call posted while an earlier round runs still gets run
    // before the test checks.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, so an empty result cannot tell a missing
    // list file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the bytes the list and task files are expected to hold. Every line ends in CRLF, the last
// one too: {a, b} gives "a\r\nb\r\n", and no lines give empty bytes.
QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Receives what the desktop would be asked to open.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // Each URL handed to open(), in order; the double-click test expects exactly one.
    QList<QUrl> opened;
public Q_SLOTS:
    // A slot named open, because setUrlHandler names the method to call by this name.
    void open(const QUrl &url) { opened << url; }
};

class FileListWindow : public ::testing::Test {
protected:
    // The window is destroyed first, while the scripted questions, the media folder and the
    // program folder it may still use are alive.
    ~FileListWindow() override { window.reset(); }

    // Each call replaces any earlier window, so a test can restart the program with new options
    // after window.reset().
    void start(const StartOptions &options = {})
    {
        window = std::make_unique<TFormMain>(options);
        bool loaded = false;
        // Connected before waiting, so the signal is caught whenever the event processing inside
        // waitFor delivers it.
        QObject::connect(window.get(), &TFormMain::shownAndLoaded, [&] { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    }

    // Creates a file of size bytes (zero-filled by resize) under the media folder, making any
    // missing parent folders, and returns its path. Names may hold slashes, so "lib/jazz/Track
    // 1.wav" creates lib and lib/jazz.
    QString media(const char *name, qint64 size = 4)
    {
        const QString path = mediaDir.path() + u'/' + S(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return path;
    }
    // The same path as media() gives but nothing is created, for files that must be missing or for
    // folders.
    QString mediaPath(const char *name) const { return mediaDir.path() + u'/' + S(name); }

    // The paths in the model in row order; this is what the tests compare against.
    QStringList listed() const { return window->fileList().model()->list().paths(); }
    QByteArray listFile() const { return readAll(AppPaths::listFile()); }

    // Replaces the selection with whole rows; selecting column 0 with the Rows flag marks each
    // listed row across all columns.
    void selectRows(std::initializer_list<int> rows)
    {
        QItemSelectionModel *selection = window->fileListView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(window->fileList().model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Simulates a file-manager drop by sending the drag-enter and drop events straight to the
    // target, which is the main window unless a widget is given. Both events must be accepted, or
    // the helper fails and the drop is not checked further.
    void drop(const QStringList &paths, QWidget *target = nullptr)
    {
        if (!target)
            target = window.get();
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        // The same point is used for the enter and the drop events.
        const QPointF at(300, 200);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }

    // Declared before window, so it outlives the window even without the destructor's reset.
    ProgramDir program;
    // Shared by every dialog of the window: tests queue answers here before triggering a command
    // and read the recorded requests afterwards.
    ScriptedQuestions questions;
    QTemporaryDir mediaDir;
    std::unique_ptr<TFormMain> window;
};

} // namespace

// Adding through the menu shows an open dialog at the remembered folder, lists the chosen audio
// files, writes the list file and remembers the folder in both GlobalVars and the ini file.
TEST_F(FileListWindow, AddingThroughTheDialogRemembersFolderAndList)
{
    start();
    const QString a = media("in/a.wav"), b = media("in/b.mp3"), c = media("in/c.aiff");
    // Stored with a trailing slash; the first dialog must start exactly here.
    GlobalVars.LastOpenDir = mediaDir.path() + u'/';

    // The third answer names a file that was never created, and it must not reach the list.
    questions.answerFiles({a, b, mediaPath("in/notes.txt")});
    window->menuItem(S("Wav MP3 Converter"), S("Add File"))->trigger();
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    const FileDialogRequest &first = questions.fileDialogs[0];
    EXPECT_EQ(first.kind, FileDialogRequest::OpenFiles);
    EXPECT_EQ(first.directory, mediaDir.path() + u'/');
    EXPECT_EQ(first.filter, BuildOpenFilter(GlobalVars.InputFileTypes));
    EXPECT_EQ(listed(), QStringList({a, b}));
    EXPECT_EQ(listFile(), crlfLines({a, b}));
    // The folder of the chosen files, again with a trailing slash, replaces the previous one.
    EXPECT_EQ(GlobalVars.LastOpenDir, mediaPath("in/"));
    EXPECT_EQ(IniFile(AppPaths::programIniFile()).readString(S("System"), S("LastOpenDir"), {}), mediaPath("in/"));

    // Several names were chosen: the next opening shows an empty name box.
    questions.answerFiles({c});
    // The same command from the toolbar, answered with one file.
    window->toolButton(S("Add audio files"))->trigger();
    EXPECT_EQ(questions.fileDialogs[1].directory, mediaPath("in/"));
    EXPECT_TRUE(questions.fileDialogs[1].fileName.isEmpty());
    // An empty answer is a cancelled dialog; the third dialog shows c in its name box because one
    // file was chosen last time, and the list stays as it was.
    questions.answerFiles({});
    window->ActionAddFiles->trigger();
    EXPECT_EQ(questions.fileDialogs[2].fileName, c);
    EXPECT_EQ(listed(), QStringList({a, b, c}));
    // Every busy cursor taken during the commands has been released.
    EXPECT_EQ(BusyCursorDepth(), 0);
}

// "Add Folder..." starts where files were last added, adds the folder as a
// drop does (scanned in the background, each file with the folder it was
// found in) and starts in it the next time.
TEST_F(FileListWindow, AddingAFolderScansItAndRemembersIt)
{
    start();
    const QString loose = media("loose.mp3");
    const QString jazz = media("lib/jazz/Track 1.wav"), rock = media("lib/rock/Track 1.wav");
    media("lib/cover.jpg");
    // Added directly, so it has no base folder and stays first.
    window->fileList().AddFiles({loose});
    GlobalVars.LastOpenDir = mediaDir.path() + u'/';

    questions.answerFiles({mediaPath("lib")});
    window->menuItem(S("Wav MP3 Converter"), S("Add Folder..."))->trigger();
    ASSERT_EQ(questions.fileDialogs.size(), 1);
    EXPECT_EQ(questions.fileDialogs[0].kind, FileDialogRequest::Directory);
    EXPECT_EQ(questions.fileDialogs[0].directory, mediaDir.path() + u'/');
    // The folder is scanned in the background, so the checks wait until the controller is no
    // longer busy.
    ASSERT_TRUE(waitFor([&] { return !window->fileList().busy(); }));
    // cover.jpg is not an input type and is left out.
    EXPECT_EQ(listed(), QStringList({loose, jazz, rock}));
    const TFileListModel &model = *window->fileList().model();
    EXPECT_EQ(model.item(0).BaseFolder, QString());
    EXPECT_EQ(model.item(1).BaseFolder, mediaPath("lib/"));
    EXPECT_EQ(model.item(2).BaseFolder, mediaPath("lib/"));
    // A "#folder" line naming the scanned folder comes before the files found in it; this is how
    // the base folder is stored.
    EXPECT_EQ(listFile(), crlfLines({loose, mediaPath("lib/#folder"), jazz, rock}));
    EXPECT_EQ(GlobalVars.LastOpenDir, mediaPath("lib/"));
    EXPECT_EQ(IniFile(AppPaths::programIniFile()).readString(S("System"), S("LastOpenDir"), {}), mediaPath("lib/"));

    // Cancelled, it adds nothing and remembers nothing new.
    questions.answerFiles({});
    window->ActionAddFolder->trigger();
    ASSERT_EQ(questions.fileDialogs.size(), 2);
    EXPECT_EQ(questions.fileDialogs[1].directory, mediaPath("lib/"));
    EXPECT_FALSE(window->fileList().busy());
    EXPECT_EQ(listed(), QStringList({loose, jazz, rock}));
    EXPECT_EQ(GlobalVars.LastOpenDir, mediaPath("lib/"));
    EXPECT_EQ(BusyCursorDepth(), 0);
}

// The list is written on every change and read back at the next start, and paths given on the
// command line are added behind it.
TEST_F(FileListWindow, ListSurvivesARestartAndCommandLinePathsFollowIt)
{
    start();
    const QString a = media("keep/a.wav"), b = media("keep/B.WAV");
    // The duplicate a is listed once; B.WAV differs only in case and is kept as a separate entry.
    window->fileList().AddFiles({a, b, a});
    window.reset();

    const QString scanned1 = media("cli/one.wav"), scanned2 = media("cli/sub/two.mp3");
    const QString single = media("single.aif");
    StartOptions options;
    // A folder to scan, a single file, a missing file (dropped) and a file already listed (not
    // added twice).
    options.paths = {mediaPath("cli"), single, mediaPath("missing.wav"), a};
    start(options);
    const QStringList all = {a, b, scanned1, scanned2, single};
    EXPECT_EQ(listed(), all);
    // A bare "#folder" line ends the folder's group, so single after it is stored without a base
    // folder.
    EXPECT_EQ(listFile(), crlfLines({a, b, mediaPath("cli/#folder"), scanned1, scanned2, S("#folder"), single}));
    EXPECT_EQ(BusyCursorDepth(), 0);

    // The files found in the folder come back with it as the folder they
    // were added from.
    window.reset();
    start();
    EXPECT_EQ(listed(), all);
    QStringList bases;
    for (int row = 0; row < window->fileList().model()->rowCount(); ++row)
        bases << window->fileList().model()->item(row).BaseFolder;
    // Read back after a restart, only the two scanned files carry the folder.
    EXPECT_EQ(bases, QStringList({{}, {}, mediaPath("cli/"), mediaPath("cli/"), {}}));
}

TEST_F(FileListWindow, LegacySectionIsReadByCountThenErasedBySaving)
{
    const QString k1 = media("old/1.wav"), k2 = media("old/2.wav"), k5 = media("old/5.wav");
    const QString fromList = media("old/list.wav");
    // The old [Files] section has keys 1, 2 and 5 and no key 3.
    program.write(S("kestrix.ini"), QStringLiteral("[Files]\r\n1=%1\r\n2=%2\r\n5=%3\r\n").arg(k1, k2, k5).toUtf8());
    // k1 is both in the section and in the list file, and appears once in the result.
    program.write(S("kestrix.lst"), crlfLines({fromList, k1}));
    start();
    // Three lines, so keys 1 to 3: key 5 is not looked up.
    EXPECT_EQ(listed(), QStringList({k1, k2, fromList}));
    // Loading the old section leaves no text in the first status panel.
    EXPECT_TRUE(window->StatusText(0).isEmpty());
    // Loading alone writes nothing.
    EXPECT_TRUE(IniFile(AppPaths::programIniFile()).sectionExists(S("Files")));

    // The first change to the list is what removes the old section, and the list file then holds
    // every entry.
    window->fileList().AddFile(media("old/new.wav"), true);
    EXPECT_FALSE(IniFile(AppPaths::programIniFile()).sectionExists(S("Files")));
    EXPECT_EQ(listFile(), crlfLines({k1, k2, fromList, mediaPath("old/new.wav")}));
}

// A dropped folder is scanned in the background with a status text naming it, and the text is
// cleared when the scan ends.
TEST_F(FileListWindow, DroppedFoldersAreScannedWithTheirStatusText)
{
    start();
    const QString root = mediaPath("drop");
    const QString x = media("drop/b/x.wav"), y = media("drop/a.mp3"), z = media("drop/c.txt");
    const QString loose = media("loose.wav");
    // A link inside the folder that points back to the folder itself; the scan must still end and
    // list x only once.
    QFile::link(root, root + S("/b/up"));

    // The scan runs in the background: every text the status panel is given
    // is recorded as the panel gets it (the window's own connection comes first).
    QStringList statusSeen;
    // The window is the context object, so the lambda runs in the window's thread after the
    // window's own handler has set the text.
    const QMetaObject::Connection sampler =
        QObject::connect(&window->fileList(), &TFileListController::statusChanged, window.get(), [&] {
            const QString text = window->StatusText(0);
            // Only changes are recorded, so repeated signals with the same text add one entry.
            if (statusSeen.isEmpty() || statusSeen.last() != text)
                statusSeen << text;
        });
    drop({loose, root});
    // Three rows appear before the scan may report done, so both conditions are waited for.
    ASSERT_TRUE(waitFor([&] { return listed().size() == 3 && !window->fileList().busy(); }));
    settle();
    // Disconnected so the second drop below does not record into statusSeen.
    QObject::disconnect(sampler);

    EXPECT_EQ(listed(), QStringList({loose, y, x}));
    EXPECT_TRUE(statusSeen.contains(S("Scanning %1/ ...").arg(root))) << statusSeen.join(u'|').toStdString();
    EXPECT_TRUE(window->StatusText(0).isEmpty());
    // The loose file has no folder line; the dropped folder's files follow its "#folder" line.
    EXPECT_EQ(listFile(), crlfLines({loose, root + S("/#folder"), y, x}));
    EXPECT_EQ(window->fileList().model()->rowCount(), 3);
    EXPECT_EQ(BusyCursorDepth(), 0);

    // Dropping the same again, now onto the list itself, adds nothing new.
    const QString extra = media("extra.mp3");
    // The same folder and the text file are dropped on the list's viewport; only the new mp3 is
    // added.
    drop({root, extra, z}, window->fileListView()->viewport());
    ASSERT_TRUE(waitFor([&] { return listed().size() == 4; }));
    EXPECT_EQ(listed(), QStringList({loose, y, x, extra}));
}

// A name in another encoding than UTF-8 (a folder copied from an old disk)
// cannot be named by text: such files are reported, never passed over
// without a word.
TEST_F(FileListWindow, NamesThatAreNotTextAreReported)
{
    start();
    const QString root = mediaPath("latin1");
    const QString good = media("latin1/good.wav");
    const QByteArray folder = QFile::encodeName(root);
    // Each name holds a byte that is not valid UTF-8, so Qt cannot name these files by text.
    for (const char *name : {"/caf\xe9.wav", "/notes\xe9.txt", "/na\xefve.mp3"}) {
        // O_EXCL makes creation fail if a file of that name is left over, and the test stops
        // rather than run on old files.
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    // Qt cannot see these names, so it cannot remove them with the folder.
    const auto cleanUp = qScopeGuard([folder] {
        for (const char *name : {"/caf\xe9.wav", "/notes\xe9.txt", "/na\xefve.mp3"})
            ::unlink((folder + name).constData());
    });
    const QString cafe = QFile::decodeName(folder + "/caf\xe9.wav");
    // Decoding such a name cannot give back the bytes on disk, which is why these files cannot be
    // added.
    ASSERT_TRUE(cafe.contains(QChar::ReplacementCharacter));

    // One queued OK answers the report the scan is expected to show.
    questions.answerMessageBox(IDOK);
    window->fileList().DropFiles({root});
    ASSERT_TRUE(waitFor([&] { return !window->fileList().busy(); }));
    EXPECT_EQ(listed(), QStringList{good});
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    // Only the two audio names are reported; the text file with a bad name would not be listed
    // anyway. Names are joined with CRLF in the message.
    EXPECT_EQ(questions.messageBoxes[0].text,
              S("2 files could not be added because their names are not valid UTF-8 text:\r\n\r\n") + cafe + S("\r\n")
                  + QFile::decodeName(folder + "/na\xefve.mp3") + S("\r\n\r\nRename them to convert them."));

    // The same file as a file manager or the command line hands it on.
    questions.answerMessageBox(IDOK);
    // Dropping the decoded name itself reports it with the singular wording and still adds
    // nothing.
    window->fileList().DropFiles({cafe});
    ASSERT_TRUE(waitFor([&] { return !window->fileList().busy(); }));
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_EQ(questions.messageBoxes[1].text,
              S("One file could not be added because its name is not valid UTF-8 text:\r\n\r\n") + cafe
                  + S("\r\n\r\nRename it to convert it."));
    EXPECT_EQ(listed(), QStringList{good});
}

TEST_F(FileListWindow, RemoveAndClearRewriteTheListFileAfterwards)
{
    start();
    const QString a = media("r/a.wav"), b = media("r/b.wav"), c = media("r/c.wav");
    window->fileList().AddFiles({a, b, c});
    // Refreshes which actions are enabled from the list and the current selection.
    window->ActionListUpdate();
    EXPECT_TRUE(window->ActionClearList->isEnabled());
    EXPECT_TRUE(window->ActionEncode->isEnabled());
    EXPECT_FALSE(window->ActionRemove->isEnabled());

    selectRows({0, 2});
    window->ActionListUpdate();
    EXPECT_TRUE(window->ActionRemove->isEnabled());
    window->menuItem(S("Wav MP3 Converter"), S("Remove"))->trigger();
    EXPECT_EQ(listed(), QStringList({b}));
    // The removal changes the model at once, but the list file still holds the old three lines
    // until the posted rewrite runs.
    EXPECT_EQ(listFile(), crlfLines({a, b, c})); // rewritten once back in the event loop
    settle();
    EXPECT_EQ(listFile(), crlfLines({b}));

    // Nothing selected: nothing happens.
    window->ActionRemove->trigger();
    EXPECT_EQ(listed(), QStringList({b}));

    window->toolButton(S("Clear the list"))->trigger();
    settle();
    EXPECT_TRUE(listed().isEmpty());
    // A cleared list leaves an empty list file, not a missing one as far as readAll can tell.
    EXPECT_EQ(listFile(), QByteArray());
    window->ActionListUpdate();
    EXPECT_FALSE(window->ActionClearList->isEnabled());
    EXPECT_FALSE(window->ActionEncode->isEnabled());
    EXPECT_FALSE(window->ActionDecode->isEnabled());
}

// The menu item, the toolbar button and the popup item each clear a list holding one file.
TEST_F(FileListWindow, EveryNewTaskCommandClearsTheList)
{
    start();
    const QString a = media("n/a.wav");
    QList<QAction *> commands = {window->menuItem(S("Wav MP3 Converter"), S("New Task")),
                                 window->toolButton(S("Create a new task")), window->popupItem(S("New Task"))};
    // The file is added again before each command, so each command is checked against a non-empty
    // list.
    for (QAction *command : commands) {
        ASSERT_NE(command, nullptr);
        window->fileList().AddFile(a, false);
        ASSERT_EQ(listed().size(), 1);
        command->trigger();
        EXPECT_TRUE(listed().isEmpty()) << command->text().toStdString();
    }
}

// Opening a task adds its existing files behind the current list, keeps folder groups, and saving
// writes the list back as a task.
TEST_F(FileListWindow, TasksAreOpenedBehindTheListAndSaved)
{
    start();
    const QString first = media("t/first.wav");
    window->fileList().AddFile(first, true);
    const QString a = media("t/a.wav"), b = media("t/b.mp3"), c = media("t/c.aiff");
    const QString task = mediaPath("job.clt");
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // b and first were found in the folder "t" (first is listed already).
        f.write(crlfLines({a, mediaPath("t/missing.wav"), mediaPath("t/#folder"), b, first, S("#folder")}) + c.toUtf8()
                + "\n");
    }
    questions.answerFiles({task});
    window->popupItem(S("Open Task"))->trigger();
    EXPECT_EQ(questions.fileDialogs.last().filter, S("*.clt|*.clt"));
    EXPECT_EQ(listed(), QStringList({first, a, b, c}));
    QStringList bases;
    for (int row = 0; row < 4; ++row)
        bases << window->fileList().model()->item(row).BaseFolder;
    // Only b keeps the folder "t/": first was listed already and c follows the closing "#folder"
    // line.
    EXPECT_EQ(bases, QStringList({{}, {}, mediaPath("t/"), {}}));
    // The list file is rewritten with CRLF throughout, without the missing file and without the
    // second first.
    const QByteArray kept = crlfLines({first, a, mediaPath("t/#folder"), b, S("#folder"), c});
    EXPECT_EQ(listFile(), kept);

    // The answer has no suffix; the saved file is expected at saved.clt.
    questions.answerFiles({mediaPath("saved")});
    window->toolButton(S("Save the task"))->trigger();
    const FileDialogRequest &save = questions.fileDialogs.last();
    EXPECT_EQ(save.kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(save.filter, S("*.clt|*.clt"));
    EXPECT_EQ(save.defaultSuffix, S("clt"));
    EXPECT_TRUE(save.confirmOverwrite);
    // The saved task holds the same bytes as the list file.
    EXPECT_EQ(readAll(mediaPath("saved.clt")), kept);

    // Cancelled dialogs change nothing.
    questions.answerFiles({});
    window->menuItem(S("Wav MP3 Converter"), S("Open Task"))->trigger();
    questions.answerFiles({});
    window->menuItem(S("Wav MP3 Converter"), S("Save Task"))->trigger();
    EXPECT_EQ(listed().size(), 4);
}

// A task file with odd line endings, a NUL, a one-mebibyte line and a long run of arbitrary bytes
// is read in under five seconds and adds each existing file once.
TEST_F(FileListWindow, BadTaskFilesAddWhatExistsOnce)
{
    start();
    const QString a = media("bad/a.wav"), b = media("bad/b.wav");
    // a ends in CR, then a NUL and an LF; a must still be found.
    QByteArray content = a.toUtf8() + "\r" + QByteArray(1, '\0') + "\n";
    content += QByteArray(1 << 20, 'x') + "\r\n";
    for (int i = 0; i < 10000; ++i)
        content += b.toUtf8() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    for (int i = 0; i < 300000; ++i)
        content += char((i * 131) % 256);
    const QString task = mediaPath("bad.clt");
    {
        QFile f(task);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QElapsedTimer clock;
    clock.start();
    questions.answerFiles({task});
    window->fileList().OpenTaskCommand();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(listed(), QStringList({a, b}));

    // A task that cannot be read: the file error, nothing added.
    questions.answerFiles({mediaPath("none.clt")});
    questions.answerMessageBox(IDOK);
    window->fileList().OpenTaskCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].flags & mb::ICONERROR);
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(FileListWindow, UnwritableListOrTaskShowsTheFileErrorAndKeepsTheList)
{
    // A folder in place of the list file makes every write of the list fail.
    QDir().mkpath(AppPaths::listFile()); // a folder where the list file belongs
    start();
    const QString a = media("w/a.wav"), b = media("w/b.wav");
    questions.answerFiles({a, b});
    questions.answerMessageBox(IDOK);
    window->fileList().AddFilesCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 1);
    EXPECT_TRUE(questions.messageBoxes[0].flags & mb::ICONERROR);
    // The error text names the list file, while the two chosen files stay in the model.
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(AppPaths::listFile()));
    EXPECT_EQ(listed(), QStringList({a, b}));
    EXPECT_EQ(window->fileList().model()->rowCount(), 2);

    const QString existing = mediaPath("existing.clt");
    // Created empty by media() and then given content, to show a failed save leaves other files
    // alone.
    media("existing.clt", 0);
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\r\n");
    }
    // Saving into a folder that does not exist fails with one more message box and changes nothing
    // else.
    questions.answerFiles({mediaPath("no/such/folder/x.clt")});
    questions.answerMessageBox(IDOK);
    window->fileList().SaveTaskCommand();
    EXPECT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_EQ(listed(), QStringList({a, b}));
    EXPECT_EQ(readAll(existing), QByteArray("keep me\r\n"));
    EXPECT_EQ(BusyCursorDepth(), 0);
}

// A name with a line break is one line of kestrix.lst and one entry after
// the next start. The pieces it would break into name files nobody listed,
// one beside the list file and one in the working folder.
TEST_F(FileListWindow, ANameWithALineBreakComesBackAsOneFile)
{
    // The file name holds a line break; its first piece names a real file in the media folder as
    // well.
    const QString odd = media("in/a.wav\nb.wav");
    const QString first = media("in/a.wav");
    // A file by the second piece's name is put beside the list file, and another into the working
    // folder set below.
    program.write(S("b.wav"), "RIFF");
    media("cwd/b.wav");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mediaPath("cwd")));
    start();
    window->fileList().AddFiles({odd});
    // One CRLF in the whole list file: the name is stored as one line.
    EXPECT_EQ(listFile().count("\r\n"), 1);
    window.reset();
    start();
    // The working folder is restored only after the restart, so the reload runs with cwd as its
    // current folder.
    QDir::setCurrent(saved);
    EXPECT_EQ(listed(), QStringList({odd}));
    EXPECT_FALSE(listed().contains(first));
}

// On a full disk neither the list file nor a task file is replaced by a
// part of itself: the message names the file, which stays as it was, and
// the list in the window keeps what was added.
TEST_F(FileListWindow, ListAndTaskSavesOntoAFullDiskKeepTheFiles)
{
    SmallFileSystem fs;
    // The test is skipped where the small file system cannot be mounted.
    SKIP_UNLESS_MOUNTED(fs);
    ASSERT_TRUE(QFile::copy(program.file(S("kestrix.dat")), fs.file(S("kestrix.dat"))));
    // Points the program's files into the small file system, so the list file and kestrix.ini live
    // on the disk about to be filled.
    AppPaths::init(fs.file(S("kestrix")), QString());
    const QString a = media("full/a.wav"), b = media("full/b.wav");
    {
        QFile list(AppPaths::listFile()), task(fs.file(S("job.clt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly) && task.open(QIODevice::WriteOnly));
        list.write(crlfLines({a}));
        task.write("keep me\r\n");
    }
    start();
    ASSERT_EQ(listed(), QStringList({a}));
    // From here every write to the small disk fails; the snapshot records its files before the
    // saves are tried.
    fs.fill();
    const std::string before = FolderSnapshot(fs.path());

    questions.answerFiles({b});
    // Two OK answers, one for each failed write that the add triggers.
    questions.answerMessageBox(IDOK).answerMessageBox(IDOK); // the list, then LastOpenDir in kestrix.ini
    window->fileList().AddFilesCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_EQ(questions.messageBoxes[0].text, S("Unable to write to ") + AppPaths::listFile());
    EXPECT_EQ(questions.messageBoxes[1].text, S("Unable to write to ") + AppPaths::programIniFile());
    EXPECT_EQ(listed(), QStringList({a, b}));

    questions.answerFiles({fs.file(S("job.clt"))});
    questions.answerMessageBox(IDOK);
    window->fileList().SaveTaskCommand();
    ASSERT_EQ(questions.messageBoxes.size(), 3);
    EXPECT_EQ(questions.messageBoxes[2].text, S("Unable to write to ") + fs.file(S("job.clt")));
    // Neither the list file nor the task file nor anything else on the small disk changed.
    EXPECT_EQ(FolderSnapshot(fs.path()), before);
}

TEST_F(FileListWindow, BatchOperationsRemoveAndMoveByPath)
{
    start();
    const QString a = media("b/a.wav"), b = media("b/b.wav"), c = media("b/c.wav");
    window->fileList().AddFiles({a, b, c});
    // Moving and removing work by path and rewrite the list file at once.
    window->fileList().MoveFileToEnd(a);
    EXPECT_EQ(listed(), QStringList({b, c, a}));
    EXPECT_EQ(listFile(), crlfLines({b, c, a}));
    window->fileList().RemoveFile(b);
    EXPECT_EQ(listed(), QStringList({c, a}));
    EXPECT_EQ(listFile(), crlfLines({c, a}));
    // A path not in the list and a path differing only in case change nothing: matching is
    // case-sensitive.
    window->fileList().RemoveFile(mediaPath("b/none.wav"));
    window->fileList().MoveFileToEnd(mediaPath("b/A.wav"));
    EXPECT_EQ(listed(), QStringList({c, a}));
    settle();
    EXPECT_EQ(listFile(), crlfLines({c, a}));
}

TEST_F(FileListWindow, RowsAreDraggedToANewPlaceAndDoubleClickOpensTheFile)
{
    start();
    const QString a = media("d/a.wav"), b = media("d/b.wav"), c = media("d/c.wav"), d = media("d/d.wav");
    window->fileList().AddFiles({a, b, c, d});
    selectRows({2, 3});
    // Rows 2 and 3 (c and d) are moved before row 1 (b).
    window->fileListView()->moveSelectionBefore(1);
    EXPECT_EQ(listed(), QStringList({a, c, d, b}));
    EXPECT_EQ(window->fileListView()->selectedRows(), QList<int>({1, 2})); // the moved rows stay selected
    settle();
    EXPECT_EQ(listFile(), crlfLines({a, c, d, b}));

    OpenRecorder recorder;
    // File URLs go to the recorder's open slot instead of the desktop; the handler is removed
    // again once the clicks are sent.
    QDesktopServices::setUrlHandler(S("file"), &recorder, "open");
    QTreeView *view = window->fileListView();
    view->resize(600, 300);
    settle();
    // The centre of row 1, which holds c after the move.
    const QPoint at = view->visualRect(window->fileList().model()->index(1, 0)).center();
    // The events of a real double click: press, release, double click, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseButtonRelease ? Qt::LeftButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    QDesktopServices::unsetUrlHandler(S("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(c));
}

// At the designed size the seven columns share the list's width: every
// caption shows whole, the times and sizes show whole, and nothing scrolls
// sideways, with rows or without, with long dates and short ones, plain and
// skinned. The last column shows what its header says.
TEST_F(FileListWindow, EveryColumnFitsTheListAtTheDesignedSize)
{
    // The skins are copied into the program folder so the skinned case can load one.
    program.copyFromBuild(S("Skins"));
    // Runs when the test ends, even after a failed check, so later tests start with the C locale
    // and no skin.
    const auto plain = qScopeGuard([] {
        QLocale::setDefault(QLocale::c());
        SkinEngine().setSkinFile(QString());
    });
    const struct {
        QLocale locale;
        const char *skin;
    } cases[] = {{QLocale::c(), "None"},
                 {QLocale(QLocale::English, QLocale::UnitedStates), "None"},
                 {QLocale::c(), "Devoir"}};
    for (const auto &[locale, skin] : cases) {
        SCOPED_TRACE(locale.name().toStdString() + " " + skin);
        QLocale::setDefault(locale);
        // The skin is chosen in the sondrik ini file, and the window is restarted so it loads it.
        IniFile(AppPaths::sondrikIniFile()).writeString(S("General"), S("Skin"), S(skin));
        window.reset();
        start();
        // A named skin must actually be active, or the skinned case would measure the plain list.
        if (QByteArray(skin) != "None") {
            ASSERT_EQ(SkinEngine().skin().name, S(skin));
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The checks below only hold at the designed window size, so any other size stops the
        // case.
        ASSERT_EQ(window->size(), QSize(719, 489));
        TFileListView *view = window->fileListView();
        const QHeaderView *header = view->header();
        // Checks the header against the viewport: it fits without a horizontal scroll bar, and
        // each section holds its caption plus the style's header margin on both sides and lies
        // wholly inside the visible width.
        const auto fits = [&](const char *when) {
            settle();
            const int room = view->viewport()->width();
            EXPECT_LE(header->length(), room) << when;
            EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << when;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < TFileListModel::ColumnCount; ++c) {
                const QString caption = header->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption) + 2 * margin)
                    << when << ", column " << c;
                EXPECT_GE(header->sectionViewportPosition(c), 0) << when << ", column " << c;
                EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), room)
                    << when << ", column " << c;
            }
        };
        fits("empty");

        // A long name and a size of seven digits make the widest cells the list is expected to
        // fit.
        window->fileList().AddFiles({media("A long name of a live recording, second set.wav", 1234567),
                                     media("b.wav")});
        fits("with rows");
        const QAbstractItemView *cells = view;
        // The byte size, time and size columns are at least as wide as their cells want to be.
        for (int c : {TFileListModel::ColSizeBytes, TFileListModel::ColTime, TFileListModel::ColSize})
            EXPECT_GE(header->sectionSize(c), cells->sizeHintForColumn(c)) << "the cells of column " << c;

        // The column shown last on screen, which need not be the last logical column.
        const int last = header->logicalIndex(header->count() - 1);
        const TFileListModel *model = window->fileList().model();
        EXPECT_EQ(model->headerData(last, Qt::Horizontal, Qt::DisplayRole).toString(), S("File Size"));
        // The cell shows the size as the current locale formats it in SI units with one decimal,
        // so the expected text changes with each locale case.
        EXPECT_EQ(model->data(model->index(0, last), Qt::DisplayRole).toString(),
                  locale.formattedDataSize(1234567, 1, QLocale::DataSizeSIFormat));
    }
}

#include "test_filelist_window.moc"
