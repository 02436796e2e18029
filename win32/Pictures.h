#pragma once

#include <windows.h>

#include "description/Pictures.h"

namespace qmv {

// A tool button's picture for a window at dpi: its enabled and disabled
// images side by side, each ScaledSize(16, dpi / 96) square, as a 32-bit
// top-down bitmap with premultiplied alpha. Made once per picture and
// size and kept for the whole run: the caller must not delete it.
HBITMAP ToolPictureBitmap(ToolPicture which, UINT dpi);

// Draws a tool button's enabled or disabled image with its top left corner
// at (x, y), in the size for dpi.
void DrawToolPicture(HDC dc, int x, int y, ToolPicture which, bool disabled, UINT dpi);

// The About box's picture, 136 x 112 pixels times scale, in 24-bit colour.
// The caller owns the bitmap.
HBITMAP DrawAboutPicture(double scale = 1.0);

} // namespace qmv
