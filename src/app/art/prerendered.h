#pragma once

#include "app/art/glyphs.h"

// The glyphs at the sizes the main window shows at start, drawn once when the
// program is built (by kestrix_prerender) instead of on every start. A null
// image for any other glyph or size. The images wrap read-only data built
// into the program; painting on one copies it first.

// The sizes drawn at build time.
constexpr int PrerenderedToolGlyphSize = 24;
constexpr int PrerenderedSideBarGlyphSize = 32;

QImage PrerenderedToolGlyph(ToolGlyph glyph, int size);
QImage PrerenderedSideBarGlyph(SideBarGlyph glyph, int size);
