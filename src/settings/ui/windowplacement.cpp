/*
 * Loads and stores a window's position, size and maximized flag as a placement in a settings
 * section, and fits a loaded placement to the primary screen.
 */
#include "settings/ui/windowplacement.h"

#include "settings/settingsfiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool LoadWindowPlacement(const QString &section, QWidget *window, const QString &fileName)
{
    const QRect g = window->geometry();
    // The window's present geometry, marked as not maximized, is passed as the default placement.
    WindowPlacement p = ReadWindowPlacement(section, {g.x(), g.y(), g.width(), g.height(), false}, fileName);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        p = FitPlacementToScreen(p, screen->size().width(), screen->size().height());
    window->setGeometry(p.x, p.y, p.width, p.height);
    window->setWindowState(p.maximized ? (window->windowState() | Qt::WindowMaximized)
                                       : (window->windowState() & ~Qt::WindowMaximized));
    return true;
}

void SaveWindowPlacement(const QString &section, QWidget *window, const QString &fileName)
{
    const QRect g = window->geometry();
    WriteWindowPlacement(section, {g.x(), g.y(), g.width(), g.height(), window->isMaximized()}, fileName);
}
