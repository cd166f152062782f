/*
 * Connects the main window to the notification area and the desktop. The constructor adds the tray
 * menu's two actions and creates the icon only when a notification area exists; clicking the icon
 * or choosing "Show" calls BringBack. BringBack and the exit item act on whatever the
 * progress-window provider returns at that moment, so the exit item's text is set again just
 * before the menu opens. WindowStateChanged makes the other windows follow the main window, and
 * m_following blocks the state changes caused by MinimizeAll and RestoreAll from starting another
 * pass. If no mail program or browser is set up, the help commands show the address in a message
 * instead.
 */
#include "app/shellcontroller.h"

#include "app/artwork.h"
#include "settings/questions.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

namespace {

// The windows that follow the main window when it is minimised or restored.
QList<QWidget *> applicationWindows()
{
    // Only visible windows and dialogs are collected. Hidden ones, such as a window sent to the
    // tray, and tool windows or popups are left alone.
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows << w;
    }
    return windows;
}

void bringBack(QWidget *w)
{
    // Clearing only the minimised bit brings a maximised window back still maximised. show() then
    // undoes hiding to the tray.
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
}

} // namespace

TShellController::TShellController(QWidget &window, QMenu &trayMenu, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    m_showItem = trayMenu.addAction(QStringLiteral("Show"));
    m_showItem->setObjectName(QStringLiteral("MenuItemTrayShow"));
    m_exitItem = trayMenu.addAction(QStringLiteral("Stop Encoding"));
    m_exitItem->setObjectName(QStringLiteral("MenuItemTrayExit"));
    connect(m_showItem, &QAction::triggered, this, &TShellController::BringBack);
    connect(m_exitItem, &QAction::triggered, this, &TShellController::ExitCommand);
    connect(&trayMenu, &QMenu::aboutToShow, this, &TShellController::trayMenuAboutToShow);

    // Without a notification area there is no icon, and windows are never
    // sent to a tray they could not come back from.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon = new QSystemTrayIcon(AppIcon(), this);
        m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
        m_trayIcon->setToolTip(QStringLiteral("Kestrix"));
        m_trayIcon->setContextMenu(&trayMenu);
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A single click (Trigger) or a double click brings the windows back. The context
            // click is left to the context menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                BringBack();
        });
        m_trayIcon->show();
    }
}

// Without an icon, a hidden main window never counts as being in the tray.
bool TShellController::inTray() const { return m_trayIcon && m_window.isHidden(); }

void TShellController::setTrayTip(const QString &tip)
{
    if (m_trayIcon)
        m_trayIcon->setToolTip(tip);
}

void TShellController::trayMessage(const QString &title, const QString &text, bool warning)
{
    if (m_trayIcon)
        m_trayIcon->showMessage(title, text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void TShellController::trayMenuAboutToShow()
{
    // This is decided each time the menu opens, because a run may have started or ended since it
    // was last opened. The provider returns non-null only while a run goes on.
    m_exitItem->setText(progressWindow() ? QStringLiteral("Stop encoding") : QStringLiteral("Exit Kestrix"));
}

void TShellController::BringBack()
{
    bringBack(&m_window);
    // The progress window is raised after the main window, so it ends up on top and gets the
    // focus.
    if (QWidget *progress = progressWindow()) {
        bringBack(progress);
        progress->activateWindow();
    } else {
        m_window.activateWindow();
    }
}

void TShellController::ExitCommand()
{
    // Closing the progress window asks the run to stop; closing the main
    // window ends the program.
    if (QWidget *progress = progressWindow())
        progress->close();
    else
        m_window.close();
}

void TShellController::WindowStateChanged(bool wasMinimized, bool isMinimized)
{
    // This is set while MinimizeAll or RestoreAll change the windows, the main one among them. The
    // state changes they cause come back here and must not start another pass.
    if (m_following)
        return;
    // Only a change into or out of the minimised state counts. For example, maximising a window
    // that is not minimised gives (false, false) and does nothing.
    if (isMinimized && !wasMinimized)
        MinimizeAll();
    else if (wasMinimized && !isMinimized)
        RestoreAll();
}

void TShellController::MinimizeAll()
{
    m_following = true;
    // OR-ing in the flag keeps the maximised and full-screen flags, so RestoreAll gives each
    // window back its former shape.
    for (QWidget *w : applicationWindows())
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
    m_following = false;
}

void TShellController::RestoreAll()
{
    m_following = true;
    for (QWidget *w : applicationWindows())
        if (w->windowState() & Qt::WindowMinimized)
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    m_following = false;
}

QString TShellController::SupportAddress() { return QStringLiteral("support@kestrix.org"); }
QString TShellController::HomePageAddress() { return QStringLiteral("https://kestrix.org/"); }

void TShellController::SupportCommand()
{
    // openUrl returns false when no program handles the scheme. The address is then shown so the
    // user can type it by hand.
    if (!QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportAddress())))
        ShowMessageBox(QStringLiteral("No mail program is set up on this computer.\r\n\r\nPlease write to %1.")
                           .arg(SupportAddress()),
                       QStringLiteral("Technical support"), mb::OK | mb::ICONINFORMATION);
}

void TShellController::HomePageCommand()
{
    if (!QDesktopServices::openUrl(QUrl(HomePageAddress())))
        ShowMessageBox(QStringLiteral("No web browser is set up on this computer.\r\n\r\nKestrix's home page is %1.")
                           .arg(HomePageAddress()),
                       QStringLiteral("Home page"), mb::OK | mb::ICONINFORMATION);
}
