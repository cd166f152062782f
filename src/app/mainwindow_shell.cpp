// The main window's shell: tray menu and icon, minimise and restore of the
// application's windows, skins, side bar, menu commands, help and about.
#include "app/mainwindow.h"

#include "app/artwork.h"
#include "app/formabout.h"
#include "app/formutils.h"
#include "app/helpwindow.h"
#include "app/selectskinform.h"
#include "app/sidebar.h"
#include "app/skinengine.h"
#include "settings/apppaths.h"
#include "settings/inifile.h"
#include "settings/questions.h"
#include "settings/settingsfiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>
#include <QWindowStateChangeEvent>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

enum SideBarItem { ItemConverter, ItemCdRipper, ItemOption, ItemAbout, ItemHelp };

// The windows that follow the main window when it is minimised or restored.
QList<QWidget *> applicationWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows << w;
    }
    return windows;
}

} // namespace

QString TFormMain::SupportAddress() { return S("support@kestrix.org"); }
QString TFormMain::HomePageAddress() { return S("https://kestrix.org/"); }

void TFormMain::createShell()
{
    QApplication::setWindowIcon(AppIcon());
    setWindowIcon(AppIcon());
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(S("kestrix"));

    // Tray menu.
    MenuItemTrayShow = PopupMenuTray->addAction(S("Show"));
    MenuItemTrayShow->setObjectName(S("MenuItemTrayShow"));
    MenuItemTrayExit = PopupMenuTray->addAction(S("Stop Encoding"));
    MenuItemTrayExit->setObjectName(S("MenuItemTrayExit"));
    connect(MenuItemTrayShow, &QAction::triggered, this, &TFormMain::TrayIconDblClick);
    connect(MenuItemTrayExit, &QAction::triggered, this, &TFormMain::MenuItemTrayExitClick);
    connect(PopupMenuTray, &QMenu::aboutToShow, this, &TFormMain::PopupMenuTrayPopup);

    // Without a notification area there is no icon, and windows are never
    // sent to a tray they could not come back from.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon = new QSystemTrayIcon(AppIcon(), this);
        TrayIcon->setObjectName(S("TrayIcon"));
        TrayIcon->setToolTip(S("Kestrix"));
        TrayIcon->setContextMenu(PopupMenuTray);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                TrayIconDblClick();
        });
        TrayIcon->show();
    }

    // Side bar.
    dxSideBar1->setGroupCaption(S("Kestrix"));
    dxSideBar1->addItem(SideBarIcon(SideBarGlyph::Converter), S("Wav Mp3 Converter"));
    dxSideBar1->addItem(SideBarIcon(SideBarGlyph::CdRipper), S("CD Ripper"));
    dxSideBar1->addItem(SideBarIcon(SideBarGlyph::Option), S("Option"));
    dxSideBar1->addItem(SideBarIcon(SideBarGlyph::About), S("About"));
    dxSideBar1->addItem(SideBarIcon(SideBarGlyph::Help), S("Help"));
    connect(dxSideBar1, &TSideBar::itemClicked, this, &TFormMain::dxSideBar1ItemClick);

    // Menu commands.
    const std::pair<const char *, void (TFormMain::*)()> commands[] = {
        {"Option\nOption", &TFormMain::CustomItem7Click},
        {"Skins\nSelect a skin...", &TFormMain::CustomItem11Click},
        {"Help\nContent", &TFormMain::CustomItem12Click},
        {"Help\nTechnical support", &TFormMain::CustomItem16Click},
        {"Help\nHome page", &TFormMain::CustomItem17Click},
        {"Help\nAbout ", &TFormMain::CustomItem19Click},
    };
    for (const auto &[path, handler] : commands) {
        const QStringList parts = S(path).split(u'\n');
        if (QAction *item = menuItem(parts[0], parts[1]))
            connect(item, &QAction::triggered, this, handler);
    }

    // The skin dialog and the about box are made when first asked for.
    connect(&SkinEngine(), &TSkinEngine::skinChanged, this, &TFormMain::ApplySideBarSkin);
}

void TFormMain::applyStartSkin()
{
    // A skin the user imported into the per-user folder is found there.
    QString file = SkinFile;
    if (AppPaths::usesUserDir()) {
        const QString own = JoinPath(AppPaths::userSkinsDir(), SkinName + S(".mskn"));
        if (QFileInfo::exists(own))
            file = own;
    }
    // A skin that is gone (deleted, or "None") gives the plain look without a
    // word; one that is there but unusable is reported.
    ApplySkinFile(file, false);
}

void TFormMain::ApplySideBarSkin()
{
    dxSideBar1->setTextColor(SkinEngine().skin().sideBarText);
    // Colours or a picture the user chose in sondrik.ini stay.
    const SideBarBackground own = ReadSideBarBackground();
    if (!own.useColor || own.ownColors)
        return;
    const SkinSideBarColors skin = SkinSideBarGradient();
    dxSideBar1->setGradient(skin.begin, skin.end);
    dxSideBar1->setColor(skin.begin);
}

TSelectSkinForm *TFormMain::SelectSkinForm() const { return static_cast<TSelectSkinForm *>(m_selectSkinForm.get()); }
TFormAbout *TFormMain::FormAbout() const { return static_cast<TFormAbout *>(m_formAbout.get()); }

// ---- minimise and restore ----

void TFormMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_followingMainWindow)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool is = windowState() & Qt::WindowMinimized;
    if (is && !was)
        AppMinimize();
    else if (was && !is)
        AppRestore();
}

void TFormMain::AppMinimize()
{
    m_followingMainWindow = true;
    for (QWidget *w : applicationWindows())
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
    m_followingMainWindow = false;
}

void TFormMain::AppRestore()
{
    m_followingMainWindow = true;
    for (QWidget *w : applicationWindows())
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    m_followingMainWindow = false;
}

// ---- tray menu ----

void TFormMain::PopupMenuTrayPopup()
{
    MenuItemTrayExit->setText(progressWindow() ? S("Stop encoding") : S("Exit Kestrix"));
}

void TFormMain::TrayIconDblClick()
{
    auto bringBack = [](QWidget *w) {
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
    };
    bringBack(this);
    if (QWidget *progress = progressWindow()) {
        bringBack(progress);
        progress->activateWindow();
    } else {
        activateWindow();
    }
}

void TFormMain::MenuItemTrayExitClick()
{
    // Closing the progress window asks the run to stop; closing the main
    // window ends the program.
    if (QWidget *progress = progressWindow())
        progress->close();
    else
        close();
}

// ---- side bar and menu commands ----

void TFormMain::dxSideBar1ItemClick(int index)
{
    switch (index) {
    case ItemConverter: ShowPage(0); break;
    case ItemCdRipper: ShowPage(1); break;
    case ItemOption: CustomItem7Click(); break;
    case ItemAbout: CustomItem19Click(); break;
    case ItemHelp: CustomItem12Click(); break;
    default: break;
    }
}

void TFormMain::CustomItem7Click() { ToolButtonOptions->click(); }

void TFormMain::CustomItem11Click()
{
    if (!m_selectSkinForm)
        m_selectSkinForm = std::make_unique<TSelectSkinForm>(SkinName, this);
    TSelectSkinForm *form = SelectSkinForm();
    form->show();
    form->raise();
    form->activateWindow();
}

void TFormMain::CustomItem12Click()
{
    const QString manual = AppPaths::helpFile();
    if (!QFileInfo(manual).isFile()) {
        ShowMessageBox(S("The manual \"%1\" cannot be found.\r\n\r\nPlease re-install Kestrix.").arg(manual), S("Help"),
                       mb::OK | mb::ICONWARNING);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        return;
    // No browser on this desktop: the manual in a window of our own, one at
    // a time.
    THelpWindow *window = findChild<THelpWindow *>();
    if (!window)
        window = new THelpWindow(manual, this);
    window->show();
    window->raise();
    window->activateWindow();
}

void TFormMain::CustomItem16Click()
{
    if (!QDesktopServices::openUrl(QUrl(S("mailto:") + SupportAddress())))
        ShowMessageBox(S("No mail program is set up on this computer.\r\n\r\nPlease write to %1.").arg(SupportAddress()),
                       S("Technical support"), mb::OK | mb::ICONINFORMATION);
}

void TFormMain::CustomItem17Click()
{
    if (!QDesktopServices::openUrl(QUrl(HomePageAddress())))
        ShowMessageBox(S("No web browser is set up on this computer.\r\n\r\nKestrix's home page is %1.")
                           .arg(HomePageAddress()),
                       S("Home page"), mb::OK | mb::ICONINFORMATION);
}

void TFormMain::CustomItem19Click()
{
    m_formAbout = std::make_unique<TFormAbout>(AppVersion, this);
    FormAbout()->show();
}
