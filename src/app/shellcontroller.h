#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The main window's place on the desktop: its icon in the notification
// area and the menu there ("Show", "Stop encoding" / "Exit Kestrix"), the
// application's other windows following it when it is minimised or
// restored, and the addresses the help menu opens.
class TShellController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window; `trayMenu` the notification area's menu,
    // which gets its items here. Both outlive the controller.
    TShellController(QWidget &window, QMenu &trayMenu, QObject *parent = nullptr);

    // The notification-area icon; null when the desktop has no notification area.
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    // Whether windows may be sent to the tray (the progress window's "Send to &tray").
    bool trayAvailable() const { return m_trayIcon != nullptr; }
    // The windows are in the tray: the main window is hidden and there is a tray.
    bool inTray() const;
    void setTrayTip(const QString &tip);
    void trayMessage(const QString &title, const QString &text, bool warning);
    QAction *showItem() const { return m_showItem; }
    QAction *exitItem() const { return m_exitItem; }

    // Tells the shell how to find the progress window: the function returns it
    // while a run is in progress, else null.
    void setProgressWindowProvider(std::function<QWidget *()> provider) { m_progressWindow = std::move(provider); }
    QWidget *progressWindow() const { return m_progressWindow ? m_progressWindow() : nullptr; }

    // Brings the main window back (and the progress window, which then has
    // the focus): the tray icon's click and "Show".
    void BringBack();
    // "Stop encoding" while a run goes on (its progress window is closed),
    // else "Exit Kestrix" (the main window is closed).
    void ExitCommand();
    // Minimising or restoring the main window does the same to the
    // application's other windows; the window calls this on each change of
    // its state.
    void WindowStateChanged(bool wasMinimized, bool isMinimized);
    void MinimizeAll();
    void RestoreAll();

    // "Help" -> "Technical support" and "Home page": the mail program and
    // the browser, or the address in a message when there is none.
    void SupportCommand();
    void HomePageCommand();
    static QString SupportAddress();
    static QString HomePageAddress();

private:
    void trayMenuAboutToShow();

    QWidget &m_window;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QAction *m_showItem = nullptr;
    QAction *m_exitItem = nullptr;
    std::function<QWidget *()> m_progressWindow;
    bool m_following = false;
};
