#include "app/mainwindow.h"

#include "app/artwork.h"
#include "app/filelistcontroller.h"
#include "app/formutils.h"
#include "app/headlessquestions.h"
#include "app/playbackcontroller.h"
#include "app/sidebar.h"
#include "app/statusfield.h"
#include "batch/batchdriver.h"
#include "batch/ui/progresswindow.h"
#include "batch/infofile.h"
#include "cd/riparguments.h"
#include "cd/ui/ripperpage.h"
#include "platform/cdparanoia.h"
#include "platform/discmonitor.h"
#include "batch/ui/filelistmodel.h"
#include "batch/ui/logwindow.h"
#include "batch/ui/runsummarywindow.h"
#include "settings/apppaths.h"
#include "settings/datafiles.h"
#include "settings/errors.h"
#include "settings/inifile.h"
#include "settings/mp3settings.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"
#include "settings/ui/lameoptionsdialog.h"
#include "settings/ui/windowplacement.h"
#include "settings/utilfuncs.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// How long after the window is shown the CD page is built: time enough for
// the first frame to reach the screen.
constexpr std::chrono::milliseconds kCDPageDelay{100};
// How long a window manager takes to frame a new window, at the least.
constexpr std::chrono::milliseconds kFrameDelay{250};

// Reports an error the way the application's standard error display does,
// and lets the caller go on.
void showError(const KError &error)
{
    ShowMessageBox(error.message(), S("Kestrix"), mb::OK | mb::ICONERROR);
}

} // namespace

TFormMain::TFormMain(const StartOptions &options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
{
    setObjectName(S("FormMain"));
    FormCreate();
}


void TFormMain::FormCreate()
{
    // Start-up reads the settings files many times over: parse each once.
    const IniReadScope settingsReads;

    // 1. The program folder, without a trailing delimiter.
    AppDir = AppPaths::appDir();

    // A data file overwritten with binary data is not read as if it held the
    // defaults: the start ends and says which file it is.
    if (const QString problem = StartDataFileProblem(); !problem.isEmpty()) {
        ShowMessageBox(problem, S("Error"), mb::OK | mb::ICONWARNING);
        m_terminateRequested = true;
        return;
    }

    // 3., 4. Version and title.
    {
        const IniFile sondrik(AppPaths::sondrikIniFile());
        AppVersion = sondrik.readString(S("General"), S("Version"), S("2.0"));
    }
    setWindowTitle(S("Sondrik V") + AppVersion);

    // 15. The skin named in sondrik.ini, from the Skins folder. It is applied
    // before any widget exists, so that each is styled once instead of being
    // styled plainly and then again.
    {
        const IniFile sondrik(AppPaths::sondrikIniFile());
        SkinName = sondrik.readString(S("General"), S("Skin"), S("Devoir"));
        SkinFile = JoinPath(AppPaths::skinsDir(), SkinName + S(".mskn"));
    }
    applyStartSkin();

    createActions();
    createMenus();
    createPages();
    createStatusBar();
    createPopupMenus();
    createShortcuts();
    createPlayers();
    createShell();
    createBatchRuns();

    // 7. Columns of the file list can be reordered by dragging their headers.
    ListViewFiles->header()->setSectionsMovable(true);

    // 8., 9. Defaults, then the stored settings over them.
    SetDefaultSettings(AppDir);
    try {
        LoadSystemSettings();
    } catch (const KError &error) {
        showError(error);
    }

    // 10. The previous run's log; an unreadable log is dropped silently.
    GlobalVars.LogLines.clear();
    if (QFileInfo(AppPaths::logFile()).isFile()) {
        try {
            GlobalVars.LogLines = ReadTextLines(AppPaths::logFile());
        } catch (const KError &) {
            GlobalVars.LogLines.clear();
        }
    }

    // 11. Nothing runs without the info-message file.
    const QString infoFile = AppPaths::infoFile();
    if (!QFileInfo(infoFile).isFile()) {
        ShowMessageBox(S("Cannot find \"%1\".\r\n\r\nPlease re-install Kestrix and try again.").arg(infoFile),
                       S("Error"), mb::OK | mb::ICONWARNING);
        m_terminateRequested = true;
        return;
    }

    // 12. Expected encoder messages and input types.
    LoadInfoFile(infoFile);

    // 13.
    LoadUISettings();

    // 14. (The tracks of the disc in the active drive are listed when the CD
    // page is built, shortly after the window is shown.)

    // 16. The encoder path entry of sondrik.ini is rewritten on every start.
    try {
        IniFile(AppPaths::sondrikIniFile()).writeString(S("System"), S("Encoder"), JoinPath(AppDir, S("lame")));
    } catch (const KError &error) {
        showError(error);
    }

    // 17. The side bar's background.
    applySideBarBackground();
    ApplySideBarSkin();

    // 18. The designed size; with the centring on first show only a stored
    // maximised state survives.
    // A screen too small for it (or a large scale factor) gets a smaller
    // window that fits whole.
    const bool maximized = windowState() & Qt::WindowMaximized;
    resize(719, 489);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - 719) / 2, area.y() + (area.height() - 489) / 2);
    }
    FitOnScreen(this);
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    SeSkinPageControl1->setCurrentIndex(0);

    // Re-check the action rules whenever the application is about to idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TFormMain::ActionListUpdate);
    ActionListUpdate();
    connectFileListCommands();
    connectBatchCommands();

    // The remembered list comes back once the window is up.
    QMetaObject::invokeMethod(this, &TFormMain::WMShowAndLoad, Qt::QueuedConnection);
}

void TFormMain::applySideBarBackground()
{
    const SideBarBackground background = ReadSideBarBackground();
    if (background.useColor) {
        // Without colours of the user's own the skin's are applied (ApplySideBarSkin).
        if (!background.ownColors)
            return;
        dxSideBar1->setGradient(ColorFromRef(background.beginColor), ColorFromRef(background.endColor));
        if (background.beginColor == background.endColor)
            dxSideBar1->setColor(ColorFromRef(background.beginColor));
    } else if (!background.image.isEmpty() && QFileInfo(background.image).isFile()) {
        try {
            dxSideBar1->setBackgroundImage(background.image);
        } catch (const KError &error) {
            showError(error);
        }
    }
}

void TFormMain::createActions()
{
    struct ActionInfo {
        QAction **action;
        const char *caption;
        const char *category;
        QKeySequence shortcut;
        const char *hint;
    };
    const ActionInfo actions[] = {
        {&ActionAddFiles, "&Add Files", "File", QKeySequence(Qt::CTRL | Qt::Key_O), "Add audio files"},
        {&ActionAddFolder, "Add &Folder...", "File", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
         "Add the audio files of a folder and its sub-folders"},
        {&ActionRemove, "&Remove", "Edit", QKeySequence(Qt::Key_Delete), "Remove"},
        {&ActionClearList, "&Clear List", "Edit", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Clear the list"},
        {&ActionEncode, "&Encode", "Actions", QKeySequence(Qt::CTRL | Qt::Key_E), "Starts encoding the listed files"},
        {&ActionDecode, "&Decode", "Actions", QKeySequence(Qt::CTRL | Qt::Key_D),
         "Starts decoding the listed files to WAV"},
        {&ActionOptions, "&Options", "Edit", {}, "Shows options dialog for general program settings"},
        {&ActionLameOptions, "&LAME Options", "Edit", {}, "Shows options dialog for LAME settings"},
        {&ActionViewLog, "Last &Log", "View", {}, ""},
        {&ActionToolbar, "&Show Toolbar", "View", {}, ""},
        {&ActionToolbarIcons, "&Icons", "View", {}, ""},
        {&ActionToolbarCaptions, "&Captions", "View", {}, ""},
        {&ActionToolbarBoth, "&Both", "View", {}, ""},
    };
    for (const ActionInfo &info : actions) {
        auto *action = new QAction(S(info.caption), this);
        action->setProperty("category", S(info.category));
        action->setShortcut(info.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        if (*info.hint)
            action->setToolTip(S(info.hint));
        // Shortcuts work whether or not a menu shows the action.
        addAction(action);
        *info.action = action;
    }
    connect(ActionLameOptions, &QAction::triggered, this, &TFormMain::ActionLameOptionsExecute);
    connect(ActionViewLog, &QAction::triggered, this, &TFormMain::ActionViewLogExecute);

    ActionToolbar->setCheckable(true);
    ActionToolbar->setChecked(true);
    connect(ActionToolbar, &QAction::triggered, this, &TFormMain::toolbarVisibilityChanged);

    m_layoutGroup = new QActionGroup(this);
    m_layoutGroup->setExclusive(true);
    for (QAction *a : {ActionToolbarIcons, ActionToolbarCaptions, ActionToolbarBoth}) {
        a->setCheckable(true);
        m_layoutGroup->addAction(a);
    }
    ActionToolbarIcons->setChecked(true);
    connect(ActionToolbarIcons, &QAction::triggered, this, [this] { setToolbarLayout(1); });
    connect(ActionToolbarCaptions, &QAction::triggered, this, [this] { setToolbarLayout(2); });
    connect(ActionToolbarBoth, &QAction::triggered, this, [this] { setToolbarLayout(3); });
}

QList<QAction *> TFormMain::actionList() const
{
    return {ActionAddFiles, ActionAddFolder, ActionRemove, ActionClearList, ActionEncode, ActionDecode, ActionOptions,
            ActionLameOptions, ActionViewLog, ActionToolbar, ActionToolbarIcons, ActionToolbarCaptions,
            ActionToolbarBoth};
}

void TFormMain::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(S("SeSkinMenuBar1"));
    // A click on the bar outside its items opens the program options.
    bar->installEventFilter(this);

    auto addMenu = [bar](const char *title, std::initializer_list<const char *> items) {
        QMenu *menu = bar->addMenu(S(title));
        for (const char *item : items) {
            if (*item)
                menu->addAction(S(item));
            else
                menu->addSeparator();
        }
        return menu;
    };
    QMenu *actions = addMenu("Actions", {"Convert Wav <--> MP3 ", "Rip CD", "", "Quit"});
    QMenu *converter = addMenu("Wav MP3 Converter", {"New Task", "Open Task", "Save Task", "", "Add File",
                                  "Add Folder...", "Remove", "Clear List", "", "Play Audio File", "Pause / Resume",
                                  "Stop", "", "Convert Wav to MP3 (Encode)", "Convert Mp3 to Wav (Decode)"});
    // A command of a page's menu shows its page, where its list and its
    // messages are; this runs before the command itself.
    for (QAction *item : converter->actions())
        connect(item, &QAction::triggered, this, [this] { ShowPage(0); });
    QMenu *cd = addMenu("CD Ripper", {"Play CD", "Pause / Resume", "Stop", "Rip Tracks", "Cancel"});
    // The tool bar can be hidden from its own menu; this one brings it back.
    QMenu *view = bar->addMenu(S("View"));
    view->addAction(ActionToolbar);
    view->addMenu(S("&Display"))->addActions(m_layoutGroup->actions());
    QMenu *option = addMenu("Option", {"Option", "Program Options..."});
    addMenu("Skins", {"Select a skin..."});
    QMenu *help = addMenu("Help", {"Content", "Technical support", "Home page", "About "});
    help->actions().at(0)->setShortcut(QKeySequence(Qt::Key_F1));

    // The log of the last run.
    converter->addSeparator();
    converter->addAction(ActionViewLog);

    connect(actions->actions().at(0), &QAction::triggered, this, [this] { ShowPage(0); });
    connect(actions->actions().at(1), &QAction::triggered, this, [this] { ShowPage(1); });
    QAction *quit = menuItem(S("Actions"), S("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QAction *programOptions = option->actions().at(1);
    programOptions->setToolTip(ActionOptions->toolTip());
    connect(programOptions, &QAction::triggered, ActionOptions, &QAction::trigger);
    createDiscImageMenu(cd);
}

void TFormMain::createDiscImageMenu(QMenu *cd)
{
    // Disc images from the window: one to choose, and the ones opened lately.
    cd->addSeparator();
    QAction *open = cd->addAction(S("Open disc image..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(open, &QAction::triggered, this, [this] {
        ShowPage(1);
        CDRipperPage()->OpenDiscImageDialog();
    });
    QMenu *recent = cd->addMenu(S("Recent disc images"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        const QStringList images = CDRipperPage()->RecentImages();
        for (const QString &image : images) {
            // Shown as typed: a "&" in a file name is no shortcut.
            QAction *item = recent->addAction(QString(image).replace(u'&', S("&&")));
            connect(item, &QAction::triggered, this, [this, image] {
                ShowPage(1);
                CDRipperPage()->OpenDiscImage(CDRipLibrary(), image);
            });
        }
        if (images.isEmpty())
            recent->addAction(S("(none)"))->setEnabled(false);
    });
}

QAction *TFormMain::menuItem(const QString &menu, const QString &caption) const
{
    for (QAction *top : menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction *item : top->menu()->actions())
            if (item->text() == caption)
                return item;
    }
    return nullptr;
}

void TFormMain::createPages()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    SeSkinSplitter1 = new QSplitter(Qt::Horizontal, central);
    SeSkinSplitter1->setObjectName(S("SeSkinSplitter1"));
    layout->addWidget(SeSkinSplitter1);

    SeSkinPanel1 = new QWidget(SeSkinSplitter1);
    SeSkinPanel1->setObjectName(S("SeSkinPanel1"));
    auto *panelLayout = new QVBoxLayout(SeSkinPanel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    dxSideBar1 = new TSideBar(SeSkinPanel1);
    dxSideBar1->setObjectName(S("dxSideBar1"));
    panelLayout->addWidget(dxSideBar1);

    SeSkinPageControl1 = new QTabWidget(SeSkinSplitter1);
    SeSkinPageControl1->setObjectName(S("SeSkinPageControl1"));
    TabSheetWavMP3 = new QWidget;
    TabSheetWavMP3->setObjectName(S("TabSheetWavMP3"));
    TabSheetCD = new QWidget;
    TabSheetCD->setObjectName(S("TabSheetCD"));
    SeSkinPageControl1->addTab(TabSheetWavMP3, S("Wav <-->MP3 Converter"));
    // The CD page needs more room than a small screen (or a large scale)
    // leaves beside the side bar: there it scrolls.
    SeSkinPageControl1->addTab(ScrollingPage(TabSheetCD), S("    CD Ripper    "));

    SeSkinSplitter1->addWidget(SeSkinPanel1);
    SeSkinSplitter1->addWidget(SeSkinPageControl1);
    SeSkinSplitter1->setStretchFactor(1, 1);
    SeSkinSplitter1->setSizes({137, 569});
    // Neither side can be squeezed away or its captions cut.
    SeSkinSplitter1->setChildrenCollapsible(false);

    auto *pageLayout = new QVBoxLayout(TabSheetWavMP3);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    createToolBar();
    pageLayout->addWidget(ToolBar);
    // The CD page comes once the window is up; a switch to its tab before
    // that builds it at once.
    auto *cdLayout = new QVBoxLayout(TabSheetCD);
    cdLayout->setContentsMargins(0, 0, 0, 0);
    connect(SeSkinPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            CDRipperPage();
    });

    createFileList();
    pageLayout->addWidget(ListViewFiles);

    setCentralWidget(central);
}

void TFormMain::createToolBar()
{
    ToolBar = new QToolBar(TabSheetWavMP3);
    ToolBar->setObjectName(S("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setMinimumHeight(40);
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->installEventFilter(this);
    ToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ToolBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuToolbar->popup(ToolBar->mapToGlobal(pos)); });

    // The program's own glyphs, not the desktop theme's: they are drawn to
    // read on the light and the dark tool bars of every skin.
    struct Button {
        const char *name;
        const char *hint;
        const char *caption; // under or instead of the glyph
        ToolGlyph glyph;
    };
    const Button groups[][3] = {
        {{"ToolButtonNew", "Create a new task", "New", ToolGlyph::New},
         {"ToolButtonOpen", "Open a task", "Open", ToolGlyph::Open},
         {"ToolButtonSave", "Save the task", "Save", ToolGlyph::Save}},
        {{"ToolButtonAdd", "Add audio files", "Add", ToolGlyph::Add},
         {"ToolButtonRemove", "Remove", "Remove", ToolGlyph::Remove},
         {"ToolButtonClear", "Clear the list", "Clear", ToolGlyph::Clear}},
        {{"ToolButtonPlay", "Please audio files", "Play", ToolGlyph::Play},
         {"ToolButtonPause", "Pause", "Pause", ToolGlyph::Pause},
         {"ToolButtonStop", "Stop", "Stop", ToolGlyph::Stop}},
        {{"ToolButtonEncode", "Convert Wav to MP3 (Encode)", "Encode", ToolGlyph::Encode},
         {"ToolButtonDecode", "Convert MP3 to Wav (Decode)", "Decode", ToolGlyph::Decode},
         {nullptr, nullptr, nullptr, ToolGlyph::New}},
    };
    bool first = true;
    for (const auto &group : groups) {
        if (!first)
            ToolBar->addSeparator();
        first = false;
        for (const Button &b : group) {
            if (!b.name)
                continue;
            QAction *action = ToolBar->addAction(ToolBarIcon(b.glyph), S(b.caption));
            action->setObjectName(S(b.name));
            action->setToolTip(S(b.hint));
            if (QWidget *w = ToolBar->widgetForAction(action)) {
                w->setMinimumWidth(40);
                w->setToolTipDuration(10000);
            }
        }
    }
    // "Add" adds files when clicked, as it always did; its arrow also offers
    // a folder.
    if (auto *add = qobject_cast<QToolButton *>(ToolBar->widgetForAction(toolButton(S("Add audio files"))))) {
        auto *menu = new QMenu(add);
        menu->setObjectName(S("PopupMenuAdd"));
        menu->addAction(ActionAddFiles);
        menu->addAction(ActionAddFolder);
        add->setMenu(menu);
        add->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // A hidden button bound to the LAME options action; the side bar and the
    // "Option" menu press it.
    ToolButtonOptions = new QToolButton(ToolBar);
    ToolButtonOptions->setObjectName(S("ToolButtonOptions"));
    ToolButtonOptions->setDefaultAction(ActionLameOptions);
    ToolButtonOptions->hide();
}

QAction *TFormMain::toolButton(const QString &hint) const
{
    for (QAction *a : ToolBar->actions())
        if (a->toolTip() == hint && !a->isSeparator())
            return a;
    return nullptr;
}

void TFormMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(S("StatusBar"));
    bar->setSizeGripEnabled(true);
    // The first field is 200 wide as designed and takes the room its message
    // needs; the second has the rest.
    m_statusPanels[0] = new TStatusField(200, bar);
    m_statusPanels[1] = new TStatusField(60, bar);
    bar->addWidget(m_statusPanels[0]);
    bar->addWidget(m_statusPanels[1], 1);
    // Each page has its own messages: the bar shows those of the page shown.
    connect(SeSkinPageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && page < 2)
            for (int panel = 0; panel < 2; ++panel)
                m_statusPanels[panel]->setMessage(m_pageStatus[page][panel]);
    });
}

void TFormMain::SetStatusText(int panel, const QString &text) { setPageStatus(0, panel, text); }

void TFormMain::setPageStatus(int page, int panel, const QString &text)
{
    if (page < 0 || page > 1 || panel < 0 || panel > 1)
        return;
    m_pageStatus[page][panel] = text;
    if (SeSkinPageControl1->currentIndex() == page)
        m_statusPanels[panel]->setMessage(text);
}

QString TFormMain::StatusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->message() : QString();
}

void TFormMain::createPopupMenus()
{
    PopupMenuListView = new QMenu(this);
    PopupMenuListView->setObjectName(S("PopupMenuListView"));
    auto item = [this](const char *caption) { PopupMenuListView->addAction(S(caption)); };
    item("New Task");
    item("Open Task");
    item("Save Task");
    PopupMenuListView->addSeparator();
    PopupMenuListView->addAction(ActionAddFiles);
    PopupMenuListView->addAction(ActionAddFolder);
    PopupMenuListView->addAction(ActionRemove);
    PopupMenuListView->addAction(ActionClearList);
    PopupMenuListView->addSeparator();
    item("Play");
    item("Pause");
    item("Stop");
    PopupMenuListView->addSeparator();
    PopupMenuListView->addAction(ActionEncode);
    PopupMenuListView->addAction(ActionDecode);
    connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        ActionListUpdate();
        PopupMenuListView->popup(ListViewFiles->viewport()->mapToGlobal(pos));
    });

    PopupMenuToolbar = new QMenu(this);
    PopupMenuToolbar->setObjectName(S("PopupMenuToolbar"));
    PopupMenuToolbar->addAction(ActionToolbar);
    QMenu *display = PopupMenuToolbar->addMenu(S("&Display"));
    display->addActions(m_layoutGroup->actions());

    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(S("PopupMenuTray"));
}

void TFormMain::createShortcuts()
{
    // Each key belongs to one action that works anywhere in the window: an
    // item of the list's context menu, or one of the action list. The menu
    // bar shows the key beside its own item for the same command without
    // taking it: two actions with one key in a window cancel each other out.
    struct Key {
        const char *menuCaption;
        const char *popupCaption;
        QAction *action;
        QKeySequence key;
    };
    const Key keys[] = {
        {"New Task", "New Task", nullptr, QKeySequence(Qt::CTRL | Qt::Key_N)},
        // Ctrl+O adds files, the command used far more often.
        {"Open Task", "Open Task", nullptr, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"Save Task", "Save Task", nullptr, QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"Add File", nullptr, ActionAddFiles, {}},
        {"Add Folder...", nullptr, ActionAddFolder, {}},
        {"Remove", nullptr, ActionRemove, {}},
        {"Clear List", nullptr, ActionClearList, {}},
        {"Play Audio File", "Play", nullptr, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Pause / Resume", "Pause", nullptr, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {"Stop", "Stop", nullptr, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Convert Wav to MP3 (Encode)", nullptr, ActionEncode, {}},
        {"Convert Mp3 to Wav (Decode)", nullptr, ActionDecode, {}},
    };
    for (const Key &k : keys) {
        QAction *owner = k.action ? k.action : popupItem(S(k.popupCaption));
        if (!k.key.isEmpty()) {
            owner->setShortcut(k.key);
            owner->setShortcutContext(Qt::WindowShortcut);
            addAction(owner);
        }
        QAction *shown = menuItem(S("Wav MP3 Converter"), S(k.menuCaption));
        shown->setShortcut(owner->shortcut());
        shown->setShortcutContext(Qt::WidgetShortcut);
    }
}

QAction *TFormMain::popupItem(const QString &caption) const
{
    for (QAction *a : PopupMenuListView->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void TFormMain::LoadUISettings()
{
    // 1. Drops are accepted (the file list handles them).
    setAcceptDrops(true);
    // 2. Whole rows are selected.
    ListViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // 3.
    LoadWindowPlacement(S("Form"), this);
    // 4., 5.
    applyToolbarSettings();
    // 6.
    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
}

void TFormMain::applyToolbarSettings()
{
    switch (ReadIniInteger(S("Toolbar"), S("Layout"), 3)) {
    case 1: ActionToolbarIcons->trigger(); break;
    case 2: ActionToolbarCaptions->trigger(); break;
    case 3: ActionToolbarBoth->trigger(); break;
    default: break;
    }
    const bool visible = ReadIniBool(S("Toolbar"), S("Visible"), true);
    ActionToolbar->setChecked(visible);
    ToolBar->setVisible(visible);
}

void TFormMain::setToolbarLayout(int layout)
{
    switch (layout) {
    case 1: m_toolbarStyle = Qt::ToolButtonIconOnly; break;
    case 2: m_toolbarStyle = Qt::ToolButtonTextOnly; break;
    default: m_toolbarStyle = Qt::ToolButtonTextUnderIcon; break;
    }
    fitToolBar();
    try {
        WriteIniInteger(S("Toolbar"), S("Layout"), layout);
    } catch (const KError &error) {
        showError(error);
    }
}

void TFormMain::fitToolBar()
{
    if (m_fittingToolBar)
        return;
    m_fittingToolBar = true;
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int glyphsWidth = ToolBar->sizeHint().width();
    ToolBar->setToolButtonStyle(m_toolbarStyle);
    // Captions the page has no room for give way: no button hides behind
    // the bar's overflow arrow, and the tool tips still name them. (A bar
    // not on the screen has no width of its own yet; it is fitted when shown.)
    if (ToolBar->isVisible()) {
        // Laid out now in its width: what does not fit is hidden, what
        // nearly fits is squeezed and its caption cut.
        ToolBar->layout()->activate();
        const QList<QAction *> actions = ToolBar->actions();
        const bool allShown = std::all_of(actions.begin(), actions.end(), [this](QAction *action) {
            const QWidget *button = ToolBar->widgetForAction(action);
            // A caption is cut where the button is narrower than it with
            // a little room either side.
            return action->isSeparator() || !button
                   || (button->isVisible()
                       && (ToolBar->toolButtonStyle() == Qt::ToolButtonIconOnly
                           || button->width() >= button->fontMetrics().horizontalAdvance(action->iconText()) + 4));
        });
        if (!allShown)
            ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // The page is never narrower than the glyphs alone need (a change of
    // layout clears the bar's minimum size).
    ToolBar->setMinimumWidth(glyphsWidth);
    m_fittingToolBar = false;
}

void TFormMain::toolbarVisibilityChanged()
{
    ToolBar->setVisible(ActionToolbar->isChecked());
    try {
        WriteIniBool(S("Toolbar"), S("Visible"), ActionToolbar->isChecked());
    } catch (const KError &error) {
        showError(error);
    }
}

void TFormMain::ActionToolbarExecute() { ActionToolbar->trigger(); }
void TFormMain::ActionToolbarIconsExecute() { ActionToolbarIcons->trigger(); }
void TFormMain::ActionToolbarCaptionsExecute() { ActionToolbarCaptions->trigger(); }
void TFormMain::ActionToolbarBothExecute() { ActionToolbarBoth->trigger(); }

void TFormMain::ActionListUpdate()
{
    const bool hasRows = m_fileList->model()->rowCount() > 0;
    ActionClearList->setEnabled(hasRows);
    ActionEncode->setEnabled(hasRows);
    ActionDecode->setEnabled(hasRows);
    ActionRemove->setEnabled(!ListViewFiles->selectedRows().isEmpty());
    ActionViewLog->setEnabled(!GlobalVars.LogLines.isEmpty());
}

void TFormMain::WMShowAndLoad()
{
    const IniReadScope settingsReads;
    if (!isVisible())
        show();
    // The CD page is built once the window is on the screen.
    QTimer::singleShot(kCDPageDelay, this, &TFormMain::CDRipperPage);
    LoadFileList();
    AddStartPaths();
    m_fileList->whenIdle([this] {
        Q_EMIT shownAndLoaded();
        // What the command line asks to run starts once start-up is over.
        QMetaObject::invokeMethod(this, &TFormMain::runFromCommandLine, Qt::QueuedConnection);
    });
}

void TFormMain::fitOnScreenOnceFramed(int triesLeft)
{
    // Once the window manager has framed it, the frame counts too. A busy
    // machine's window manager may take a while; a desktop without frames
    // gets the fit all the same when the tries run out.
    QTimer::singleShot(kFrameDelay, this, [this, triesLeft] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            return;
        if (frameGeometry() == geometry() && triesLeft > 0)
            fitOnScreenOnceFramed(triesLeft - 1);
        else
            FitOnScreen(this);
    });
}

void TFormMain::ActionLameOptionsExecute()
{
    ExecuteLameOptions(this, dxSideBar1);
    // The "Others" page changes the side bar while the user tries colours and
    // pictures; it shows what is stored now, so a cancelled choice goes.
    dxSideBar1->clearBackgroundImage();
    applySideBarBackground();
    ApplySideBarSkin();
    SetStatusText(0, QString());
    // MP3 rips use the same options: the CD page shows what they now are.
    if (m_cdRipperPage)
        m_cdRipperPage->RefreshEncoding();
}

void TFormMain::ActionViewLogExecute()
{
    ::ActionViewLogExecute(this);
    ActionListUpdate();
}

TCDRipperPage *TFormMain::CDRipperPage()
{
    if (!m_cdRipperPage)
        createCDPage();
    return m_cdRipperPage;
}

void TFormMain::createCDPage()
{
    const TCDComponents components = CreateCDComponents(this);
    CDRIP1 = components.CDRIP1;
    LameCoder1 = components.LameCoder1;
    m_cdRipperPage = new TCDRipperPage(CDRIP1, TabSheetCD);
    TabSheetCD->layout()->addWidget(m_cdRipperPage);
    m_cdRipperPage->SetCDPlayer(m_playback->cdPlayer());

    connect(m_cdRipperPage, &TCDRipperPage::StatusPanelChanged, this,
            [this](int panel, const QString &text) { setPageStatus(1, panel, text); });
    connect(m_cdRipperPage, &TCDRipperPage::RipRunFinished, this, [this] {
        // The rip's log is the log of the last run, as an encode's is.
        if (!m_cdRipperPage->RunLog().isEmpty()) {
            GlobalVars.LogLines = m_cdRipperPage->RunLog();
            try {
                WriteTextLines(AppPaths::logFile(), GlobalVars.LogLines);
            } catch (const KError &error) {
                showError(error);
            }
            ActionListUpdate();
        }
        if (m_closeAfterRip)
            close();
        // The rip's summary, unless nobody is there to read it or the box
        // that names the tracks not ripped has just said it.
        else if (!m_options.headless && !m_cdRipperPage->RunFailuresShown())
            ShowRunSummaryWindow(this, m_cdRipperPage->RunSummary());
    });

    // The drives, the one chosen last time, and the tracks and names of its disc.
    m_cdRipperPage->SetDriveLibrary(&CDRipLibrary());
    m_cdRipperPage->DiscChanged();

    m_discMonitor = new TDiscMonitor(this);
    connect(m_discMonitor, &TDiscMonitor::DeviceChange, this, &TFormMain::WMDeviceChange);
}

void TFormMain::WMDeviceChange(int event) { CDRipperPage()->WMDeviceChange(event); }

void TFormMain::startCDCommandLine()
{
    const TCdCommandLine cd = ParseCdCommandLine(m_options.arguments.mid(1));
    if (cd.cdImage.isEmpty() && !cd.rip)
        return;
    if (cd.rip) {
        ShowPage(1);
        m_closeAfterRip = cd.closeWhenDone;
    }
    // Whoever started the rip learns from standard error and the exit
    // status which tracks were not ripped, and why, each as its track ends;
    // a rip nobody watches also names the tracks ripped (unless --quiet)
    // and ends with the log's summary.
    QStringList told;
    QMetaObject::Connection tracks;
    if (cd.rip) {
        tracks = connect(CDRipperPage(), &TCDRipperPage::TrackEnded, this, [this, &told](const TRipLogTrack &track) {
            if (track.problem.isEmpty() && (!m_options.headless || m_options.quiet))
                return;
            told.append(RipTrackLine(track, ShownPath(track.file)));
            PrintMessageLine(told.last());
        });
    }
    const TCommandLineRip rip = CDRipperPage()->RunCommandLine(cd, CDRipLibrary());
    disconnect(tracks);
    if (!cd.rip)
        return;
    // What stopped the rip before its tracks (the image, the tracks named,
    // the output folder).
    for (const QString &problem : rip.problems) {
        if (!told.contains(problem))
            PrintMessageLine(problem);
    }
    if (m_options.headless && !rip.summary.isEmpty())
        PrintMessageLine(rip.summary);
    if (!rip.problems.isEmpty())
        m_exitStatus = 1;
    if (!rip.started && cd.closeWhenDone)
        close();
}

void TFormMain::ShowPage(int index) { SeSkinPageControl1->setCurrentIndex(index); }

bool TFormMain::FormCloseQuery()
{
    // Running encoders are killed; closing is always allowed.
    if (m_batchRun)
        m_batchRun->killAll();
    return true;
}

void TFormMain::FormClose()
{
    const IniReadScope settingsReads;
    try {
        SaveWindowPlacement(S("Form"), this);
    } catch (const KError &error) {
        showError(error);
    }
    m_playback->EndPlayback();
    // A scan going on ends here; what it found so far stays listed.
    m_fileList->stop();
    try {
        IniFile(AppPaths::sondrikIniFile()).writeString(S("General"), S("Skin"), SkinName);
    } catch (const KError &error) {
        showError(error);
    }
}


void TFormMain::closeEvent(QCloseEvent *event)
{
    // Nobody is asked when a signal or the session's end closes the window,
    // nor in a run nobody watches.
    const bool ask = !m_closingForSignal && !m_options.headless;
    // A rip runs inside its own event loop: it stops as Cancel stops it (the
    // track being read is discarded; finished tracks and the log stay), and
    // the window closes once it has ended.
    if (m_cdRipperPage && m_cdRipperPage->RipRunning()) {
        if (!m_closeAfterRip && ask
            && ShowMessageBox(S("Stop the rip and quit?"), S("Kestrix"), mb::YESNO | mb::ICONQUESTION) != IDYES) {
            event->ignore();
            return;
        }
        // The rip may have ended while the question was open.
        if (m_cdRipperPage->RipRunning()) {
            m_closeAfterRip = true;
            m_cdRipperPage->Button2Click();
            event->ignore();
            return;
        }
    }
    // A run ends first: its encoders are killed, its temporary files removed
    // and its log written; the window closes once the run is over. A run
    // that is over already (its end writes the log, asks its questions, or
    // counts down to "Close program") has nothing left to stop: no question.
    if (m_batchRun->busy()) {
        if (!m_batchRun->ending() && !m_batchRun->closingAfterRun() && ask
            && ShowMessageBox(S("Stop the run and quit?"), S("Kestrix"), mb::YESNO | mb::ICONQUESTION) != IDYES) {
            event->ignore();
            return;
        }
        if (m_batchRun->busy()) {
            m_batchRun->stopAndClose();
            event->ignore();
            return;
        }
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::TerminationSignal(int signal, int count)
{
    // What the signal stops did not get done, and the exit status says so
    // (as a shell reports a program the signal ended). A window with nothing
    // going on only closes.
    if (m_options.headless || (m_batchRun && m_batchRun->busy()) || (m_cdRipperPage && m_cdRipperPage->RipRunning()))
        m_stoppedBySignal = m_stoppedBySignal != 0 ? m_stoppedBySignal : signal;
    if (count > 1) {
        // A second signal: no more waiting for anything.
        if (m_batchRun)
            m_batchRun->endRunNow();
        std::_Exit(exitStatus());
    }
    m_closingForSignal = true;
    // Questions nobody will answer: a question of the run, a dialog left open.
    for (int i = 0; i < 8; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_batchRun->progressWindow())
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    close();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ToolBar
        && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange
            || event->type() == QEvent::FontChange))
        fitToolBar();
    if (watched == menuBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !menuBar()->actionAt(mouse->position().toPoint()))
            ActionOptions->trigger();
    }
    return QMainWindow::eventFilter(watched, event);
}
