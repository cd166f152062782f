// The main window's shell: skins, side bar, menu commands, help and about;
// the tray and the windows that follow the main window are TShellController's.
#include "app/mainwindow.h"

#include "app/artwork.h"
#include "app/formabout.h"
#include "app/formutils.h"
#include "app/helpwindow.h"
#include "app/selectskinform.h"
#include "app/shellcontroller.h"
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
#include <QShowEvent>
#include <QUrl>
#include <QWindowStateChangeEvent>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

enum SideBarItem { ItemConverter, ItemCdRipper, ItemOption, ItemAbout, ItemHelp };

} // namespace

void TFormMain::createShell()
{
    QApplication::setWindowIcon(AppIcon());
    setWindowIcon(AppIcon());
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(S("kestrix"));

    // The tray and the windows that follow this one.
    m_shell = new TShellController(*this, *PopupMenuTray, this);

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
        {"Help\nAbout ", &TFormMain::CustomItem19Click},
    };
    for (const auto &[path, handler] : commands) {
        const QStringList parts = S(path).split(u'\n');
        if (QAction *item = menuItem(parts[0], parts[1]))
            connect(item, &QAction::triggered, this, handler);
    }
    if (QAction *item = menuItem(S("Help"), S("Technical support")))
        connect(item, &QAction::triggered, m_shell, &TShellController::SupportCommand);
    if (QAction *item = menuItem(S("Help"), S("Home page")))
        connect(item, &QAction::triggered, m_shell, &TShellController::HomePageCommand);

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
    if (event->type() != QEvent::WindowStateChange || !m_shell)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // A window maximised since it was first shown comes back where the
    // window manager last had it, which need not be on the screen (its
    // title bar above the top): once framed again, it is put on the screen.
    if ((change->oldState() & Qt::WindowMaximized)
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        fitOnScreenOnceFramed();
    m_shell->WindowStateChanged(change->oldState() & Qt::WindowMinimized, windowState() & Qt::WindowMinimized);
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shown by the program, not merely un-minimised by the desktop.
    if (!event->spontaneous())
        fitOnScreenOnceFramed();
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

void TFormMain::CustomItem19Click()
{
    m_formAbout = std::make_unique<TFormAbout>(AppVersion, this);
    FormAbout()->show();
}
