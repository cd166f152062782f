#pragma once

#include "app/batchruncontroller.h"
#include "app/instancechannel.h"
#include "app/startoptions.h"
#include "batch/batchchecks.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class TStatusField;
class QMenu;
class QSplitter;
class QTimer;
class QTabWidget;
class QToolBar;
class QToolButton;
class TSideBar;
class TCDRipperPage;
class TDiscMonitor;
class TFormProgress;
class TLameCoder;
class TCDRIP;
class TFileListController;
class TFileListView;
class QModelIndex;
class QSystemTrayIcon;
class TSelectSkinForm;
class TFormAbout;
class TShellController;
class TPlaybackController;
class TNowPlayingStrip;

// The main window: owns the file list, the CD page, the players and the
// process runner, and runs the program's start-up and close sequences.
class TFormMain : public QMainWindow, private IBatchRunWindow {
    Q_OBJECT
public:
    explicit TFormMain(const StartOptions &options = {}, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Start-up found no info-message file and asked the program to end.
    bool terminateRequested() const { return m_terminateRequested; }

    QString AppDir;
    QString AppVersion;
    QString SkinName;
    // The skin file start-up hands to the skin engine.
    QString SkinFile;

    // Status bar fields: 0 (200 wide, wider for a longer message) and 1
    // (stretching). SetStatusText sets the converter page's message in field
    // `panel`; each page has its own, and the bar shows those of the page
    // shown.
    void SetStatusText(int panel, const QString &text);
    // The whole message the field shows.
    QString StatusText(int panel) const;
    TStatusField *statusField(int panel) const { return panel == 0 || panel == 1 ? m_statusPanels[panel] : nullptr; }

    void LoadUISettings();
    // Loads the remembered list (TFileListController::LoadFileList).
    void LoadFileList();
    void ActionListUpdate();

    // Actions of the action list.
    QAction *ActionAddFiles = nullptr;
    QAction *ActionAddFolder = nullptr;
    QAction *ActionRemove = nullptr;
    QAction *ActionClearList = nullptr;
    QAction *ActionEncode = nullptr;
    QAction *ActionDecode = nullptr;
    QAction *ActionOptions = nullptr;
    QAction *ActionLameOptions = nullptr;
    QAction *ActionViewLog = nullptr;
    QAction *ActionToolbar = nullptr;
    QAction *ActionToolbarIcons = nullptr;
    QAction *ActionToolbarCaptions = nullptr;
    QAction *ActionToolbarBoth = nullptr;
    QList<QAction *> actionList() const;

    void ActionLameOptionsExecute();
    void ActionViewLogExecute();
    void ActionToolbarExecute();
    void ActionToolbarIconsExecute();
    void ActionToolbarCaptionsExecute();
    void ActionToolbarBothExecute();

    // The window's parts, for the skins, the tests and the pages.
    TSideBar *sideBar() const { return dxSideBar1; }
    QSplitter *splitter() const { return SeSkinSplitter1; }
    QTabWidget *pages() const { return SeSkinPageControl1; }
    QWidget *cdTab() const { return TabSheetCD; }
    QToolBar *toolBar() const { return ToolBar; }
    QToolButton *optionsButton() const { return ToolButtonOptions; }
    TFileListView *fileListView() const { return ListViewFiles; }
    QMenu *listMenu() const { return PopupMenuListView; }

    // Menu-bar items and toolbar buttons, by caption or hint, for the later
    // commands and for tests.
    QAction *menuItem(const QString &menu, const QString &caption) const;
    QAction *toolButton(const QString &hint) const;
    QAction *popupItem(const QString &caption) const;

    // Shows a converter (0) or CD ripper (1) page.
    void ShowPage(int index);

Q_SIGNALS:
    // Emitted after the window is shown and the remembered list is loaded.
    void shownAndLoaded();

public Q_SLOTS:
    void WMShowAndLoad();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();

    void createActions();
    void createMenus();
    void createPages();
    void createToolBar();
    void createStatusBar();
    void setPageStatus(int page, int panel, const QString &text);
    // Shows the tool bar's buttons in the chosen layout where the page has
    // the room for it, with their glyphs alone where it has not.
    void fitToolBar();
    // Keeps the window, with the frame the window manager gives it, on the
    // screen: resized to fit and moved onto it.
    void fitOnScreenOnceFramed(int triesLeft = 12);
    void createPopupMenus();
    void createShortcuts();
    void applySideBarBackground();
    void applyToolbarSettings();
    void setToolbarLayout(int layout);
    void toolbarVisibilityChanged();

    StartOptions m_options;
    bool m_terminateRequested = false;
    TStatusField *m_statusPanels[2] = {nullptr, nullptr};
    // The messages of each page (0 the converter, 1 the CD ripper) by field.
    QString m_pageStatus[2][2];
    QActionGroup *m_layoutGroup = nullptr;
    // The tool bar's layout the user chose (View > Display).
    Qt::ToolButtonStyle m_toolbarStyle = Qt::ToolButtonIconOnly;
    bool m_fittingToolBar = false;

    // Controls.
    TSideBar *dxSideBar1 = nullptr;
    QWidget *SeSkinPanel1 = nullptr;
    QSplitter *SeSkinSplitter1 = nullptr;
    QTabWidget *SeSkinPageControl1 = nullptr;
    QWidget *TabSheetWavMP3 = nullptr;
    QWidget *TabSheetCD = nullptr;
    QToolBar *ToolBar = nullptr;
    QToolButton *ToolButtonOptions = nullptr;
    TFileListView *ListViewFiles = nullptr;
    QMenu *PopupMenuListView = nullptr;
    QMenu *PopupMenuToolbar = nullptr;
    QMenu *PopupMenuTray = nullptr;


    // ---- File list and tasks (bodies in mainwindow_filelist.cpp) ----
public:
    // The entries behind ListViewFiles, the list and task files and the
    // additions; the batch driver takes its work from its model.
    TFileListController &fileList() const { return *m_fileList; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createFileList();
    void connectFileListCommands();
    void AddStartPaths();
    // Adds dropped files once the drop itself is over.
    void DropFilesLater(const QStringList &paths);

    TFileListController *m_fileList = nullptr;
    // ---- end of file list and tasks ----
    // ---- Application shell: tray, skins, side bar, menus, help, about ----
    // Bodies in mainwindow_shell.cpp; the tray and the following windows are
    // TShellController's.
public:
    TShellController &shell() const { return *m_shell; }
    // The notification area's menu.
    QMenu *trayMenu() const { return PopupMenuTray; }

    // Menu commands.
    void CustomItem7Click();  // "Option" -> "Option"
    void CustomItem11Click(); // "Skins" -> "Select a skin..."
    void CustomItem12Click(); // "Help" -> "Content"
    void CustomItem19Click(); // "Help" -> "About "
    void dxSideBar1ItemClick(int index);

    TSelectSkinForm *SelectSkinForm() const;
    // The about box shown last (each "About" makes a fresh one).
    TFormAbout *FormAbout() const;

    // Gives the side bar the current skin's colours (the user's own side bar
    // colours from sondrik.ini win).
    void ApplySideBarSkin();

protected:
    void changeEvent(QEvent *event) override;
    // Each time the window is shown it is put on the screen, with its frame.
    void showEvent(QShowEvent *event) override;

private:
    void createShell();
    // Start-up: hands SkinFile to the skin engine.
    void applyStartSkin();

    TShellController *m_shell = nullptr;
    std::unique_ptr<QWidget> m_selectSkinForm;
    std::unique_ptr<QWidget> m_formAbout;
    // ---- end of application shell ----

    // ---- CD ripper page ----
public:
    // The CD page and its components are built shortly after the window is
    // shown (reading the drive and watching for discs need not hold up the
    // window), or earlier by the first call of CDRipperPage().
    TCDRIP *CDRIP1 = nullptr;
    TLameCoder *LameCoder1 = nullptr;
    TCDRipperPage *CDRipperPage();
    // Re-reads or empties the CD track list on a disc arrival or removal.
    void WMDeviceChange(int event);
    // The program's exit status: 128 + the signal when a signal stopped its
    // work; 1 when a rip the command line asked for left tracks unripped or
    // a run failed; else 0.
    int exitStatus() const;

private:
    void createCDPage();
    void createDiscImageMenu(QMenu *cd);
    void startCDCommandLine();
    TCDRipperPage *m_cdRipperPage = nullptr;
    TDiscMonitor *m_discMonitor = nullptr;
    bool m_closeAfterRip = false;
    int m_exitStatus = 0;
    // ---- end of CD ripper page ----

    // ---- Encode and decode runs (bodies in mainwindow_batch.cpp) ----
public:
    // The runs of the file list.
    TBatchRunController &batchRun() const { return *m_batchRun; }
    void ActionOptionsExecute();
    // SIGTERM, SIGINT or SIGHUP: the first closes the program without a
    // question (a run is stopped, its log written); a second ends it at
    // once. Work it stops (a run, a rip, a headless start's task) was not
    // done: the program then ends with 128 + the signal.
    void TerminationSignal(int signal, int count);

private:
    // The runs exist from start-up on, also when it ends early.
    void createBatchRuns();
    void connectBatchCommands();
    void runFromCommandLine();
    // The encode or decode run a start asks for: of the files it names,
    // else of the list, with its options over the settings.
    void convertAsRequested(const InstanceRequest &request);
    OverwritePolicy overwritePolicy() const override;
    // What the runs need of the window (IBatchRunWindow).
    QWidget *runOwner() override { return this; }
    void showProgramOptions() override { ActionOptionsExecute(); }
    void showRunSummary(const QString &summary) override { SetStatusText(0, summary); }
    void runStateChanged() override { ActionListUpdate(); }
    bool inTray() const override;
    void setTrayTip(const QString &tip) override;
    void trayMessage(const QString &title, const QString &text, bool warning) override;
    void bringBack() override;
    void closeLater() override;

    bool m_closingForSignal = false;  // a termination signal: nothing is asked
    int m_stoppedBySignal = 0;        // the signal that stopped work, or 0
    std::unique_ptr<TBatchRunController> m_batchRun;
    // ---- end of encode and decode runs ----

    // ---- Requests of later starts (bodies in mainwindow_instance.cpp) ----
public:
    // A later start's files join the list at once; the run it asks for
    // starts now, or once the run, rip or question going on is over.
    void OpenHandedRequest(const InstanceRequest &request);

private:
    void startHandedRuns();
    void runHandedRequest(const InstanceRequest &request);
    QList<InstanceRequest> m_handedRuns;
    QTimer *m_handedRunWait = nullptr;
    bool m_startingHandedRun = false;
    // ---- end of requests of later starts ----

    // ---- Playback of files and CD tracks (bodies in mainwindow_playback.cpp) ----
public:
    // The players: files of the list, and CD tracks for the CD page.
    TPlaybackController &playback() const { return *m_playback; }
    // The converter page's "now playing" strip.
    TNowPlayingStrip *nowPlayingStrip() const { return NowPlayingFiles; }

private:
    void createPlayers();
    // Plays the chosen row of the list.
    void PlayCommand();
    TPlaybackController *m_playback = nullptr;
    // The converter page's strip: what the file player plays, where, and its commands.
    TNowPlayingStrip *NowPlayingFiles = nullptr;
    // ---- end of playback ----
};
