#pragma once

#include <QImage>

// The program's pictures, drawn in code on a 64 x 64 grid so that they stay
// sharp at every size and need no image plug-ins. Each returns a square
// premultiplied ARGB image of `size` pixels with a transparent background.
// Needs Qt's painting only, no application object, so that the build can
// draw the sizes the main window shows at start (see prerendered.h).

enum class SideBarGlyph { Converter, CdRipper, Option, About, Help };
enum class ToolGlyph { New, Open, Save, Add, Remove, Clear, Play, Pause, Stop, Encode, Decode };

// The last of each, for going through all of them.
constexpr SideBarGlyph LastSideBarGlyph = SideBarGlyph::Help;
constexpr ToolGlyph LastToolGlyph = ToolGlyph::Decode;

QImage DrawAppIconImage(int size);
// The side bar's large icons.
QImage DrawSideBarGlyph(SideBarGlyph glyph, int size);
// The toolbar's buttons, for desktops whose icon theme lacks them.
QImage DrawToolGlyph(ToolGlyph glyph, int size);
