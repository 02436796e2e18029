#pragma once

#include <windows.h>

namespace qmv {

enum class ToolPicture { Open, Save, Edit, Exit };

// The colour that stands for "no paint" in the tool pictures.
inline constexpr COLORREF kPictureTransparent = RGB(255, 0, 255);

// A tool-button picture: two 16 x 16 images side by side, the first for the
// enabled button and the second for the disabled one, on
// kPictureTransparent. The caller owns the bitmap.
HBITMAP DrawToolPicture(ToolPicture which);

// The About box's picture, 136 x 112 pixels in 24-bit colour, drawn at
// scale times its size (a park: a ferris wheel, a ride, a house, trees and
// a tarmac road). The caller owns the bitmap.
HBITMAP DrawAboutPicture(double scale = 1.0);

} // namespace qmv
