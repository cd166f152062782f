/*
 * Drives the main window's shell commands through Qt Test under GoogleTest: the tray menu,
 * minimising together, the side bar, the menus and their keys, help with and without a desktop
 * handler, the About box, skin selection, screenshots and the built-in glyphs. Each test creates a
 * ProgramDir and a ScriptedQuestions before its TFormMain. As locals they are destroyed after the
 * window, so they are still there while the window closes. Message boxes and file dialogs are
 * answered from the queued script. Where a UrlCatcher exists, what would go to the desktop is
 * recorded instead of opened.
 */
#include "app/art/prerendered.h"
#include "app/artwork.h"
#include "app/formabout.h"
#include "app/helpwindow.h"
#include "app/filelistcontroller.h"
#include "app/mainwindow.h"
#include "app/shellcontroller.h"
#include "app/selectskinform.h"
#include "app/sidebar.h"
#include "batch/ui/filelistmodel.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

// Receives what the program hands to the desktop (help, mail, web page).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the three schemes the program hands out. QDesktopServices calls
    // the handler by the slot name "open", which is why open is a public slot and the class needs
    // Q_OBJECT and the moc include at the end of the file.
    UrlCatcher()
    {
        for (const char *scheme : {"file", "mailto", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters the schemes so that openUrl calls made after this object is gone reach the
    // platform again. The Help test, which has no catcher, depends on that.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"file", "mailto", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL handed over, in the order the commands ran, so tests can check them by index.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

namespace {

// The LAME options dialog is modal: close it as soon as it is up, recording
// its title.
void closeModalDialogWhenShown(QString *title)
{
    // A zero-delay timer runs only once the event loop turns, and the modal dialog's own loop
    // turns it. So this must be called before the command that opens the dialog. If no modal
    // widget is up when it fires, the title stays empty and the caller's check fails. The title
    // pointer must stay valid until then.
    QTimer::singleShot(0, [title] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            *title = modal->windowTitle();
            modal->close();
        }
    });
}

// Opening the popup emits aboutToShow, which relabels the exit item for the current run state. The
// menu is then hidden again so no popup stays open and grabs input. Two actions give "Show | <exit
// caption>".
QString trayCaptionsOnOpen(TFormMain &w)
{
    w.trayMenu()->popup(QPoint(10, 10));
    QStringList captions;
    for (QAction *a : w.trayMenu()->actions())
        captions << a->text();
    w.trayMenu()->hide();
    return captions.join(" | ");
}

void clickSideBar(TFormMain &w, int index)
{
    // The click point is in side bar coordinates: the centre of the indexed item's rectangle.
    QTest::mouseClick(w.sideBar(), Qt::LeftButton, {}, w.sideBar()->itemRect(index).center());
}

// The provider decides whether a run is going on. It returns the progress dialog only while the
// running flag is set, and both are captured by reference, so flipping the flag changes what the
// tray does without rebuilding anything.
TEST(Tray, MenuCaptionsFollowTheRun)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    QDialog progress;
    bool running = false;
    w.shell().setProgressWindowProvider([&]() -> QWidget * { return running ? &progress : nullptr; });

    EXPECT_EQ(trayCaptionsOnOpen(w), QStringLiteral("Show | Exit Kestrix"));
    running = true;
    progress.show();
    EXPECT_EQ(trayCaptionsOnOpen(w), QStringLiteral("Show | Stop encoding"));

    // "Stop encoding" closes the progress window; the main window stays.
    QSignalSpy finished(&progress, &QDialog::finished);
    // While running, the exit item only closes the progress window.
    w.shell().exitItem()->trigger();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(w.isVisible());

    // "Exit Kestrix" closes the main window, running its close sequence.
    running = false;
    // The menu is reopened so the exit item is relabelled for the idle state before it is
    // triggered again.
    trayCaptionsOnOpen(w);
    w.shell().exitItem()->trigger();
    EXPECT_FALSE(w.isVisible());
    // Closing the main window stores the skin name in the settings file. With no skin chosen it
    // stores "Devoir".
    EXPECT_EQ(IniFile(AppPaths::sondrikIniFile()).readString("General", "Skin", ""), QStringLiteral("Devoir"));
}

TEST(Tray, ShowBringsBackTheHiddenWindows)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    QDialog progress;
    bool running = true;
    w.shell().setProgressWindowProvider([&]() -> QWidget * { return running ? &progress : nullptr; });

    // As "Send to tray" leaves them during a run.
    w.hide();
    progress.hide();
    // With the provider returning the progress dialog, Show brings back both windows.
    w.shell().showItem()->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(progress.isVisible());

    running = false;
    w.hide();
    progress.hide();
    // Once the provider returns null, BringBack shows only the main window and the progress dialog
    // stays hidden.
    w.shell().BringBack();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(progress.isVisible());

    // No notification area here (offscreen): nothing may be sent to it.
    EXPECT_EQ(w.shell().trayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    // A tray icon exists only when the platform has a notification area. Offscreen has none, so
    // both checks expect nothing.
    EXPECT_EQ(w.shell().trayIcon() != nullptr, w.shell().trayAvailable());
}

TEST(Tray, MinimiseAndRestoreTakeTheOtherWindowsAlong)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    QDialog progress;
    progress.show();
    // This dialog is never shown, and the test expects it not to be minimised along with the
    // others.
    QDialog hidden;

    // Minimising the main window must minimise the shown progress dialog too. Restoring it, two
    // lines on, must restore both.
    w.setWindowState(w.windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(progress.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(hidden.windowState() & Qt::WindowMinimized);
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    EXPECT_FALSE(progress.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);

    // "Show" from the tray also brings back a minimised main window.
    w.shell().MinimizeAll();
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
    w.shell().BringBack();
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
}

// A shown main window whose program folder holds a manual, with what it
// hands to the desktop caught.
struct WindowWithManual {
    // Members are built in declaration order: the program folder first, then the questions, the
    // catcher and the window. The manual is written before the window is shown. In reverse order,
    // the window is destroyed before the catcher unregisters.
    WindowWithManual()
    {
        dir.write("help/index.html", "<html><body>Manual</body></html>");
        w.show();
    }
    ProgramDir dir;
    ScriptedQuestions questions;
    UrlCatcher desktop;
    TFormMain w;
};

TEST(SideBar, ItemsRunTheirCommands)
{
    WindowWithManual shell;
    TFormMain &w = shell.w;
    const ProgramDir &dir = shell.dir;
    const UrlCatcher &desktop = shell.desktop;
    QStringList captions;
    for (int i = 0; i < w.sideBar()->itemCount(); ++i)
        captions << w.sideBar()->itemCaption(i);
    // Side bar items by index: 0 and 1 switch pages, 2 opens the options, 3 opens About, 4 opens
    // help.
    EXPECT_EQ(captions, QStringList({"Wav Mp3 Converter", "CD Ripper", "Option", "About", "Help"}));

    clickSideBar(w, 1);
    EXPECT_EQ(w.pages()->currentIndex(), 1);
    clickSideBar(w, 0);
    EXPECT_EQ(w.pages()->currentIndex(), 0);

    // The spy counts how often the options action ran. The closer must be armed before the click
    // because the dialog's modal loop holds the click until the dialog is closed.
    QSignalSpy lameOptions(w.ActionLameOptions, &QAction::triggered);
    QString shown;
    closeModalDialogWhenShown(&shown);
    clickSideBar(w, 2);
    EXPECT_EQ(lameOptions.count(), 1);
    EXPECT_EQ(shown, QStringLiteral("LAME Options"));

    clickSideBar(w, 4);
    ASSERT_EQ(desktop.urls.size(), 1);
    // Help goes to the desktop as a file URL to help/index.html inside the program folder.
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(dir.file("help/index.html")));

    clickSideBar(w, 3);
    ASSERT_NE(w.FormAbout(), nullptr);
    EXPECT_TRUE(w.FormAbout()->isVisible());
    // The main window is disabled while About is open. SeSkinButton2, the About box's OK button,
    // enables it again.
    EXPECT_FALSE(w.isEnabled());
    w.FormAbout()->SeSkinButton2->click();
    EXPECT_TRUE(w.isEnabled());
}

TEST(Menus, OptionHelpSupportAndHomePage)
{
    WindowWithManual shell;
    TFormMain &w = shell.w;
    const UrlCatcher &desktop = shell.desktop;
    QSignalSpy lameOptions(w.ActionLameOptions, &QAction::triggered);
    QString shown;
    closeModalDialogWhenShown(&shown);
    // The menu item runs the same action as the side bar and opens the same modal dialog.
    w.menuItem("Option", "Option")->trigger();
    EXPECT_EQ(lameOptions.count(), 1);
    EXPECT_EQ(shown, QStringLiteral("LAME Options"));

    w.menuItem("Help", "Content")->trigger();
    w.menuItem("Help", "Technical support")->trigger();
    w.menuItem("Help", "Home page")->trigger();
    // The URLs are recorded in trigger order: manual, support mail, home page.
    ASSERT_EQ(desktop.urls.size(), 3);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(AppPaths::helpFile()));
    EXPECT_EQ(desktop.urls[1], QUrl("mailto:" + TShellController::SupportAddress()));
    EXPECT_EQ(desktop.urls[2], QUrl(TShellController::HomePageAddress()));
    // The home page must use https, one of the three schemes the catcher takes over; otherwise it
    // would reach the real desktop.
    EXPECT_EQ(desktop.urls[2].scheme(), QStringLiteral("https"));
}

// Every command key works with the menus closed, from anywhere in the
// window. Each key has one owner: the menu bar shows it beside the same
// command without running the command a second time.
TEST(Menus, KeysWorkWithTheMenusClosedAndShowInTheMenus)
{
    WindowWithManual shell;
    TFormMain &w = shell.w;
    const ProgramDir &dir = shell.dir;
    ScriptedQuestions &questions = shell.questions;
    const UrlCatcher &desktop = shell.desktop;
    // Window shortcuts fire only in the active window, so the test waits until the window really
    // is active before pressing keys.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // The keys the converter menu shows, one per command.
    const std::pair<const char *, QKeySequence> shown[] = {
        {"New Task", QKeySequence("Ctrl+N")},
        {"Open Task", QKeySequence("Ctrl+Shift+O")},
        {"Save Task", QKeySequence("Ctrl+T")},
        {"Add File", QKeySequence("Ctrl+O")},
        {"Add Folder...", QKeySequence("Ctrl+Shift+A")},
        {"Remove", QKeySequence(Qt::Key_Delete)},
        {"Clear List", QKeySequence("Ctrl+Del")},
        {"Play Audio File", QKeySequence("Ctrl+P")},
        {"Pause / Resume", QKeySequence("Ctrl+U")},
        {"Stop", QKeySequence("Ctrl+S")},
        {"Convert Wav to MP3 (Encode)", QKeySequence("Ctrl+E")},
        {"Convert Mp3 to Wav (Decode)", QKeySequence("Ctrl+D")},
    };
    for (const auto &[caption, key] : shown) {
        QAction *item = w.menuItem("Wav MP3 Converter", caption);
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_EQ(item->shortcut(), key) << caption;
    }
    EXPECT_EQ(w.menuItem("Actions", "Quit")->shortcut(), QKeySequence("Ctrl+Q"));
    // The popup's "Open Task" carries the same key as the menu's. The owner check below accepts
    // this because both actions have the same caption.
    EXPECT_EQ(w.popupItem("Open Task")->shortcut(), QKeySequence("Ctrl+Shift+O"));

    // No key has two owners in the window.
    QList<QAction *> all = w.actions();
    for (QAction *top : w.menuBar()->actions())
        if (top->menu())
            all += top->menu()->actions();
    QMap<QString, QString> owners;
    for (QAction *a : std::as_const(all)) {
        // Actions with no key are skipped. So are widget-context keys, which fire only while their
        // widget has focus and so cannot clash with window keys.
        if (a->shortcut().isEmpty() || a->shortcutContext() == Qt::WidgetShortcut)
            continue;
        const QString key = a->shortcut().toString();
        // A key seen twice passes only if both actions have the same text. "Ctrl+P" on "Play" and
        // on "Play Audio File" would be reported.
        EXPECT_FALSE(owners.contains(key) && owners[key] != a->text())
            << key.toStdString() << ": " << owners[key].toStdString() << " and " << a->text().toStdString();
        owners[key] = a->text();
    }

    // Pressed with the menus closed, each runs its command once.
    const QString wav = dir.write("a.wav", QByteArray("RIFF") + QByteArray(40, 0));
    auto press = [&w](QKeySequence key) {
        // Only the first key combination of the sequence is pressed. processEvents lets queued
        // work finish before the check.
        const QKeyCombination combination = key[0];
        QTest::keyClick(&w, combination.key(), combination.keyboardModifiers());
        QApplication::processEvents();
    };
    struct Chooser {
        const char *key;
        FileDialogRequest::Kind kind;
    };
    for (const Chooser &c : {Chooser{"Ctrl+O", FileDialogRequest::OpenFiles},
                             Chooser{"Ctrl+Shift+A", FileDialogRequest::Directory},
                             Chooser{"Ctrl+Shift+O", FileDialogRequest::OpenFile},
                             Chooser{"Ctrl+T", FileDialogRequest::SaveFile}}) {
        // An empty answer cancels the dialog, so nothing is opened or saved. The count going up by
        // exactly one shows that each key opened one dialog, of the expected kind.
        questions.answerFiles({});
        const qsizetype before = questions.fileDialogs.size();
        press(QKeySequence(c.key));
        ASSERT_EQ(questions.fileDialogs.size(), before + 1) << c.key;
        EXPECT_EQ(questions.fileDialogs.last().kind, c.kind) << c.key;
    }
    // The list is filled directly, bypassing the dialogs. ActionListUpdate is called between
    // changing the list and pressing the key.
    w.fileList().AddFile(wav, false);
    ASSERT_EQ(w.fileList().model()->rowCount(), 1);
    w.fileListView()->selectAll();
    w.ActionListUpdate();
    press(QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(w.fileList().model()->rowCount(), 0);
    w.fileList().AddFile(wav, false);
    w.ActionListUpdate();
    press(QKeySequence("Ctrl+Del"));
    EXPECT_EQ(w.fileList().model()->rowCount(), 0);
    w.fileList().AddFile(wav, false);
    // Ctrl+N, a new task, empties the list.
    press(QKeySequence("Ctrl+N"));
    EXPECT_EQ(w.fileList().model()->rowCount(), 0);
    for (const char *caption : {"Play", "Pause", "Stop"}) {
        QSignalSpy ran(w.popupItem(caption), &QAction::triggered);
        // Maps each popup caption to the menu bar caption that shows the same key.
        QSignalSpy alsoRan(w.menuItem("Wav MP3 Converter", caption == QString("Play") ? "Play Audio File"
                                                        : caption == QString("Pause") ? "Pause / Resume"
                                                                                      : "Stop"),
                           &QAction::triggered);
        press(w.popupItem(caption)->shortcut());
        EXPECT_EQ(ran.count(), 1) << caption;
        // The popup item owns the key: it runs once, and the menu bar item showing the same key
        // does not run at all.
        EXPECT_EQ(alsoRan.count(), 0) << caption;
    }
    press(QKeySequence(Qt::Key_F1));
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(AppPaths::helpFile()));
    // Ctrl+Q closes the main window.
    press(QKeySequence("Ctrl+Q"));
    EXPECT_FALSE(w.isVisible());
}

TEST(Menus, ProgramOptionsHaveTheirOwnItemAndTitle)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    QString shown;
    closeModalDialogWhenShown(&shown);
    // Program Options is its own dialog, with a title different from the LAME options dialog.
    w.menuItem("Option", "Program Options...")->trigger();
    EXPECT_EQ(shown, QStringLiteral("Program Options"));
}

// A desktop without a browser or a mail program (as here: no handler takes
// the address): F1 shows the manual in a window of the program's own, and
// the other commands say where to write or go instead of doing nothing.
TEST(Help, WithoutABrowserTheManualOpensInAWindowOfItsOwn)
{
    ProgramDir dir;
    // Copies the real manual so its text and anchors exist.
    dir.copyFromBuild("help");
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    // Without a catcher no handler is registered, so openUrl must fail. On a desktop that can open
    // the manual, the test stops here with that note.
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile(AppPaths::helpFile())))
        << "this test needs a desktop that cannot open the manual";

    w.menuItem("Help", "Content")->trigger();
    auto *help = w.findChild<THelpWindow *>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->Browser->toPlainText().contains("Kestrix help"));
    EXPECT_TRUE(questions.messageBoxes.isEmpty());
    // Its table of contents leads through the manual.
    help->Browser->setSource(QUrl::fromLocalFile(AppPaths::helpFile()).resolved(QUrl("#skins")));
    EXPECT_EQ(help->Browser->source().fragment(), QStringLiteral("skins"));
    // F1 again brings the same window back.
    w.menuItem("Help", "Content")->trigger();
    // The second Content command reuses the existing help window instead of making another.
    EXPECT_EQ(w.findChildren<THelpWindow *>().size(), 1);
    help->ButtonClose->click();
    // Lets the close finish before the message boxes are scripted.
    QApplication::processEvents();

    // Three OK answers are queued: two for the support and home page notes, and the third for the
    // missing-manual report further down.
    questions.answerMessageBox(IDOK).answerMessageBox(IDOK).answerMessageBox(IDOK);
    w.menuItem("Help", "Technical support")->trigger();
    w.menuItem("Help", "Home page")->trigger();
    ASSERT_EQ(questions.messageBoxes.size(), 2);
    EXPECT_TRUE(questions.messageBoxes[0].text.contains(TShellController::SupportAddress()));
    EXPECT_TRUE(questions.messageBoxes[1].text.contains(TShellController::HomePageAddress()));

    // A manual that is gone is reported, by its path.
    QFile::remove(AppPaths::helpFile());
    w.menuItem("Help", "Content")->trigger();
    ASSERT_EQ(questions.messageBoxes.size(), 3);
    EXPECT_TRUE(questions.messageBoxes[2].text.contains(AppPaths::helpFile()));
}

TEST(About, ShowsTheVersionAndTakesInputAwayWhileOpen)
{
    // Two cases. With no stored version, the box shows "Version 2.0". With "3.1" stored under
    // General/Version, it shows "Version 3.1". Each iteration uses its own ProgramDir, so the
    // first case sees no stored value.
    for (const auto &[stored, expected] :
         std::initializer_list<std::pair<const char *, const char *>>{{nullptr, "Version 2.0"}, {"3.1", "Version 3.1"}}) {
        ProgramDir dir;
        if (stored)
            IniFile(AppPaths::sondrikIniFile()).writeString("General", "Version", stored);
        ScriptedQuestions questions;
        TFormMain w;
        w.show();
        // The trailing space is part of the caption the lookup must match.
        w.menuItem("Help", "About ")->trigger();
        // The QPointer becomes null once the box is deleted. The check after the second About
        // relies on that to show a fresh box was made.
        QPointer<TFormAbout> first = w.FormAbout();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(first->labVersion->text(), QString(expected));
        EXPECT_EQ(first->Label2->text(), QStringLiteral("Linux"));
        EXPECT_FALSE(first->labCopyright->text().isEmpty());
        EXPECT_FALSE(first->Label4->text().isEmpty());
        EXPECT_EQ(first->SeSkinButton2->text(), QStringLiteral("OK"));
        EXPECT_FALSE(first->Image1->pixmap().isNull());
        EXPECT_FALSE(w.isEnabled());
        first->close();
        EXPECT_TRUE(w.isEnabled());

        // Each "About" makes a fresh box.
        w.menuItem("Help", "About ")->trigger();
        EXPECT_FALSE(first);
        EXPECT_TRUE(w.FormAbout()->isVisible());
        w.FormAbout()->close();
    }
}

TEST(Skins, SelectASkinOpensTheDialogWithoutBlocking)
{
    ProgramDir dir;
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    // Row 0 of the skin list is "None". OK applies it, sets SkinName, and on close writes it to
    // the settings file.
    w.menuItem("Skins", "Select a skin...")->trigger();
    TSelectSkinForm *form = w.SelectSkinForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // The form is not modal, yet the main window is disabled while the form stays enabled and on
    // top.
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Select a skin"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(form->isEnabled());
    form->SkinList->setCurrentRow(0);
    form->OKButton->click();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.SkinName, QStringLiteral("None"));
    w.close();
    EXPECT_EQ(IniFile(AppPaths::sondrikIniFile()).readString("General", "Skin", ""), QStringLiteral("None"));
}

// Pictures of the dialogs for the manual; run by scripts/screenshots.
TEST(Screenshots, DialogsInTheDefaultSkin)
{
    const QString shots = qEnvironmentVariable("KESTRIX_SCREENSHOT_DIR");
    // Runs only when a screenshot folder is given.
    if (shots.isEmpty())
        GTEST_SKIP() << "set KESTRIX_SCREENSHOT_DIR to take pictures";
    ProgramDir dir;
    dir.copyFromBuild("Skins");
    ScriptedQuestions questions;
    TFormMain w;
    w.show();
    // The short waits let the window and skin finish painting before the grab.
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(shots + "/main-window.png"));
    // CustomItem11Click opens the skin form and CustomItem19Click the About box, as the grabs that
    // follow use them.
    w.CustomItem11Click();
    QTest::qWait(100);
    EXPECT_TRUE(w.SelectSkinForm()->grab().save(shots + "/select-skin.png"));
    w.SelectSkinForm()->CancelButton->click();
    w.CustomItem19Click();
    QTest::qWait(100);
    EXPECT_TRUE(w.FormAbout()->grab().save(shots + "/about.png"));
    w.FormAbout()->close();
    w.ShowPage(1);
    QTest::qWait(50);
    EXPECT_TRUE(w.grab().save(shots + "/cd-ripper.png"));

    // The program icon in the sizes the desktop looks for (data/icons).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // arg replaces both %2 markers with the same number, so size 48 gives
        // "<shots>/icons/hicolor/48x48/apps". mkpath creates the whole chain.
        const QString folder = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(shots).arg(size);
        QDir().mkpath(folder);
        EXPECT_TRUE(DrawAppIcon(size).save(folder + "/kestrix.png"));
    }
}

// The glyphs built into the program are the ones the drawing code makes now,
// each under its own name; other sizes are drawn when asked for.
TEST(Artwork, BuiltInGlyphsAreTheDrawnOnes)
{
    // QImage equality also compares formats, so pixmaps read back are converted to the format of
    // the built-in images before comparing.
    auto argb = [](const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    // Walks every glyph from 0 to the last one inclusive, casting the index to the enum.
    for (int g = 0; g <= int(LastToolGlyph); ++g) {
        const auto glyph = ToolGlyph(g);
        const QImage built = PrerenderedToolGlyph(glyph, PrerenderedToolGlyphSize);
        ASSERT_FALSE(built.isNull()) << g;
        EXPECT_EQ(built, DrawToolGlyph(glyph, PrerenderedToolGlyphSize)) << "tool glyph " << g;
        EXPECT_EQ(argb(ToolBarIcon(glyph).pixmap(PrerenderedToolGlyphSize).toImage()), built) << g;
        // Built-in images exist only at the prerendered size. Asking for 16 gives a null image, so
        // the icon has to draw that size itself.
        EXPECT_TRUE(PrerenderedToolGlyph(glyph, 16).isNull());
        EXPECT_EQ(argb(ToolBarIcon(glyph).pixmap(16).toImage()), DrawToolGlyph(glyph, 16)) << g;
    }
    for (int g = 0; g <= int(LastSideBarGlyph); ++g) {
        const auto glyph = SideBarGlyph(g);
        const QImage built = PrerenderedSideBarGlyph(glyph, PrerenderedSideBarGlyphSize);
        ASSERT_FALSE(built.isNull()) << g;
        EXPECT_EQ(built, DrawSideBarGlyph(glyph, PrerenderedSideBarGlyphSize)) << "side bar glyph " << g;
        EXPECT_EQ(argb(SideBarIcon(glyph).pixmap(PrerenderedSideBarGlyphSize).toImage()), built) << g;
        // Side bar icons at 48 are drawn rather than taken from the built-in table.
        EXPECT_EQ(argb(SideBarIcon(glyph).pixmap(48).toImage()), DrawSideBarGlyph(glyph, 48)) << g;
    }
    // Neighbouring glyphs differ, so a table in the wrong place shows above.
    EXPECT_NE(PrerenderedToolGlyph(ToolGlyph::Play, 24), PrerenderedToolGlyph(ToolGlyph::Pause, 24));
}

} // namespace

#include "test_shell.moc"
