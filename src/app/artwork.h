#pragma once

#include "app/art/glyphs.h"

#include <QIcon>
#include <QPixmap>

// The program's pictures as icons and pixmaps, drawn in code (app/art) so that
// they stay sharp at every size and need no image plug-ins: the program icon,
// the side bar's large icons, the toolbar's glyphs and the about box's banner.

QPixmap DrawAppIcon(int size);
// The program icon in the usual sizes; the desktop theme's "kestrix" icon
// when one is installed.
QIcon AppIcon();

QIcon SideBarIcon(SideBarGlyph glyph);

// The toolbar's buttons, for desktops whose icon theme lacks them.
QIcon ToolBarIcon(ToolGlyph glyph);
// The double chevron of a menu bar or toolbar that has more items than fit,
// in the palette's text colour at the time it is drawn.
QIcon OverflowArrowIcon(Qt::Orientation orientation);

QPixmap DrawAboutBanner(const QSize &size);
