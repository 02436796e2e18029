#pragma once

#include <QFont>

class QWidget;

namespace qmv {

// The windows were laid out for a sans-serif face with a character height
// of 11 pixels at 96 pixels per inch: the platform's own user-interface
// face at that size.
QFont LayoutFont();

// Centres a window on its screen the first time it is shown, never placing
// its left or top edge off the screen; later showings keep the place where
// the user last left it. Call before every showing; does something once.
void PlaceAtFirstShowing(QWidget* window);

} // namespace qmv
