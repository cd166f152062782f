#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn in code so that they stay sharp at every
// size and need no image plug-ins: the program icon, the side bar's large
// icons, the toolbar's glyphs and the about box's banner.

QPixmap DrawAppIcon(int size);
// The program icon in the usual sizes; the desktop theme's "kestrix" icon
// when one is installed.
QIcon AppIcon();

enum class SideBarGlyph { Converter, CdRipper, Option, About, Help };
QIcon SideBarIcon(SideBarGlyph glyph);

// The toolbar's buttons, for desktops whose icon theme lacks them.
enum class ToolGlyph { New, Open, Save, Add, Remove, Clear, Play, Pause, Stop, Encode, Decode };
QIcon ToolBarIcon(ToolGlyph glyph);
// The double chevron of a menu bar or toolbar that has more items than fit,
// in the palette's text colour at the time it is drawn.
QIcon OverflowArrowIcon(Qt::Orientation orientation);

QPixmap DrawAboutBanner(const QSize &size);
