#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Scales a window laid out for `designDpi` to the screen's logical dpi:
// v := (v * dpi + designDpi / 2) / designDpi for its size and size limits.
// Child widgets follow through their layouts.
void ScaleFormForScreen(QWidget *form, int designDpi);
int ScaleForScreen(int value, int screenDpi, int designDpi);

// Replaces the font family `oldName` by `newName` in every child of
// `control`, recursively, when `newName` is an installed font other than `oldName`.
void ReplaceFontName(QWidget *control, const QString &oldName, const QString &newName);

// The family our windows are designed with (the desktop's default font).
QString DesignFontName();

// Centres `window` over `owner`: top = owner top + (owner height - own height) div 2.
void CenterOver(QWidget *window, const QWidget *owner);

// Makes `window`, its frame included, no larger than the screen's free area
// and moves it inside: a window designed for 96 dpi may not fit a small
// screen or a large scale factor. Before the window manager has framed the
// window, room for a usual frame is kept.
void FitOnScreen(QWidget *window);

// `page` in a frameless scroll area, for a tab: it shows whole where there
// is room, as designed, and scrolls where the window is too small for it.
// The tab's own background shows through.
QWidget *ScrollingPage(QWidget *page);

// A label of `parent` whose mnemonic (the letter after "&") moves the focus
// to `buddy`.
QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent);

// Windows colour value 0x00BBGGRR to QColor and back.
QColor ColorFromRef(qint32 colorRef);
qint32 ColorToRef(const QColor &color);
