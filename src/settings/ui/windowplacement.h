#pragma once

#include <QString>

class QWidget;

// Restores a window's stored placement from `section` (blank file name: the
// program settings file), fitted to the primary screen. Always returns true.
bool LoadWindowPlacement(const QString &section, QWidget *window, const QString &fileName = {});
// Stores x, y, height, width and maximized; a maximised window stores its
// maximised bounds.
void SaveWindowPlacement(const QString &section, QWidget *window, const QString &fileName = {});
