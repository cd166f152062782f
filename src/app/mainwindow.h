#pragma once

#include "app/instancechannel.h"
#include "app/startoptions.h"
#include "batch/batchchecks.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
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
class TBatchDriver;
class IBatchHost;
class TLameCoder;
class TCDRIP;
class TFileListModel;
class TFileListView;
class QModelIndex;
class QSystemTrayIcon;
class TSelectSkinForm;
class TFormAbout;
class TFilePlayer;
class TCDPlayer;
class TNowPlayingStrip;

// The main window: owns the file list, the CD page, the players and the
// process runner, and runs the program's start-up and close sequences.
class TFormMain : public QMainWindow {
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

    // Status bar panels: 0 (200 wide) and 1 (stretching).
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;

    void LoadUISettings();
    void LoadFileList();
    void ActionListUpdate();

    // Actions of the action list.
    QAction *ActionAddFiles = nullptr;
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
    void createPopupMenus();
    void createShortcuts();
    void applySideBarBackground();
    void applyToolbarSettings();
    void setToolbarLayout(int layout);
    void toolbarVisibilityChanged();

    StartOptions m_options;
    bool m_terminateRequested = false;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QActionGroup *m_layoutGroup = nullptr;

    // ---- File list and tasks (bodies in mainwindow_filelist.cpp) ----
public:
    // The entries behind ListViewFiles; the batch driver takes its work from
    // FileListModel->item(0).
    TFileListModel *FileListModel = nullptr;

    // Operations that write the list or a task file throw EFileWriteError
    // when the file cannot be written (the list keeps its entries); the
    // command handlers below catch it and show it in the error box.
    void AddFile(const QString &path, bool save);
    void AddFiles(const QStringList &names);
    void RemoveFile(const QString &fullPath);
    void MoveFileToEnd(const QString &fullPath);
    void SaveFileList();
    void ScanFolder(const QString &folder, bool repaintAtOnce = true);
    void ClearList();
    void OpenTask();
    void SaveTask();
    QString GetOutputDir(const QString &sourceFolder) const;
    // Dropped files and folders (and those named on the command line). The
    // window repaints now and then during a long addition, the first time at
    // once unless `repaintAtOnce` is false.
    void DropFiles(const QStringList &names, bool repaintAtOnce = true);
    // Tells the user of the files an addition passed over because their
    // names are not valid text (collected by AddFile and ScanFolder).
    void ReportUndecodableNames();

    void ActionAddFilesExecute();
    void ActionRemoveExecute();
    void ActionClearListExecute();
    void TooButtonNewClick();
    void ToolButtonOpenClick();
    void ToolButtonSaveClick();
    void ListViewFilesDblClick(const QModelIndex &index);
    // Deleted or dragged rows rewrite the list file once control is back in the event loop.
    void PostSaveFileList();
    void WMSaveFileList();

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
    // Lets the window repaint during long list operations (at most every 100 ms).
    void pumpEvents();

    bool m_saveFileListPosted = false;
    QStringList m_undecodableNames;
    QString m_openDialogFileName;
    QElapsedTimer m_pumpClock;
    // ---- end of file list and tasks ----
    // ---- Application shell: tray, skins, side bar, menus, help, about ----
    // Bodies in mainwindow_shell.cpp.
public:
    // Minimising or restoring the main window does the same to the
    // application's other windows.
    void AppMinimize();
    void AppRestore();
    // The tray menu PopupMenuTray: "Show" and "Stop encoding" / "Exit Kestrix".
    void PopupMenuTrayPopup();
    void TrayIconDblClick();
    void MenuItemTrayExitClick();
    QAction *MenuItemTrayShow = nullptr;
    QAction *MenuItemTrayExit = nullptr;
    // The notification-area icon; null when the desktop has no notification area.
    QSystemTrayIcon *TrayIcon = nullptr;
    // Whether windows may be sent to the tray (the progress window's "Send to &tray").
    bool trayAvailable() const { return TrayIcon != nullptr; }
    // Tells the shell how to find the progress window: the function returns it
    // while a run is in progress, else null.
    void setProgressWindowProvider(std::function<QWidget *()> provider) { m_progressWindow = std::move(provider); }
    QWidget *progressWindow() const { return m_progressWindow ? m_progressWindow() : nullptr; }

    // Menu commands.
    void CustomItem7Click();  // "Option" -> "Option"
    void CustomItem11Click(); // "Skins" -> "Select a skin..."
    void CustomItem12Click(); // "Help" -> "Content"
    void CustomItem16Click(); // "Help" -> "Technical support"
    void CustomItem17Click(); // "Help" -> "Home page"
    void CustomItem19Click(); // "Help" -> "About "
    void dxSideBar1ItemClick(int index);
    static QString SupportAddress();
    static QString HomePageAddress();

    TSelectSkinForm *SelectSkinForm() const;
    // The about box shown last (each "About" makes a fresh one).
    TFormAbout *FormAbout() const;

    // Gives the side bar the current skin's colours (the user's own side bar
    // colours from sondrik.ini win).
    void ApplySideBarSkin();

protected:
    void changeEvent(QEvent *event) override;

private:
    void createShell();
    // Start-up: hands SkinFile to the skin engine.
    void applyStartSkin();

    std::function<QWidget *()> m_progressWindow;
    std::unique_ptr<QWidget> m_selectSkinForm;
    std::unique_ptr<QWidget> m_formAbout;
    bool m_followingMainWindow = false;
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
    // The program's exit status: 1 when a rip the command line asked for
    // left tracks unripped, else 0.
    int exitStatus() const { return m_exitStatus; }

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
    // Exists only while a run is in progress.
    TFormProgress *FormProgress = nullptr;

    void ActionEncodeExecute();
    void ActionDecodeExecute();
    void ActionOptionsExecute();
    // One whole run of the planned files; returns when it is over.
    void RunBatch(bool decode, const RunPlan &plan);
    // SIGTERM or SIGINT: the first closes the program without a question
    // (a run is stopped, its log written); a second ends it at once.
    void TerminationSignal(int count);

private:
    class BatchHost;
    void connectBatchCommands();
    void runFromCommandLine();
    void convert(bool decode);
    QList<BatchFile> listedFiles() const;
    // The end of a run as a desktop notification, or the tray's message
    // while the windows are in the tray (they come back when files failed).
    void announceRunEnd(bool decode, const QString &summary, bool failed);
    OverwritePolicy overwritePolicy() const;
    std::unique_ptr<IBatchHost> m_batchHost;
    BatchHost *m_listHost = nullptr; // the same, for the list writes it holds back during a run
    bool m_quitAfterRun = false;      // the window closes once the run has stopped
    bool m_closingForSignal = false;  // a termination signal: nothing is asked
    std::unique_ptr<TBatchDriver> m_batch;

public:
    // The engine of encode and decode runs (what runs now, for tests and the close).
    const TBatchDriver &BatchDriver() const { return *m_batch; }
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
    // Plays files of the list; MediaPlayer2 plays CD tracks for the CD page.
    TFilePlayer *MediaPlayer1 = nullptr;
    TCDPlayer *MediaPlayer2 = nullptr;
    // The converter page's strip: what MediaPlayer1 plays, where, and its commands.
    TNowPlayingStrip *NowPlayingFiles = nullptr;
    void ToolButtonPlayClick();
    void ToolButtonPauseClick();
    void ToolButtonStopClick();

private:
    void createPlayers();
    // Ends both players, whatever their state; part of closing the window.
    void EndPlayback();
    // ---- end of playback ----
};
