#pragma once

#include <QFont>

class QAbstractButton;
class QWidget;

namespace qmv {

// The windows were laid out for a sans-serif face with a character height
// of 11 pixels at 96 pixels per inch: the platform's own user-interface
// face at that size.
QFont LayoutFont();

// How many pixels wider a push button or check box must be to show its
// whole text as its style draws it at its present size: a button's text
// with the button's margins, a check box's beside its indicator. 0 where
// the text fits. A translation longer than the design's English grows its
// control by this much.
int MissingTextWidth(const QAbstractButton* control);

// Centres a window on its screen the first time it is shown, never placing
// its left or top edge off the screen; later showings keep the place where
// the user last left it. Call before every showing; does something once.
void PlaceAtFirstShowing(QWidget* window);

} // namespace qmv
