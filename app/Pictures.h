#pragma once

#include <QIcon>
#include <QImage>

namespace qmv {

enum class ToolPicture { Open, Save, Edit, Exit };

// A tool-button picture: two 16 x 16 images side by side, the first for the
// enabled button and the second for the disabled one.
QImage DrawToolPicture(ToolPicture which);

// The icon for a button from such a picture: normal and disabled images.
QIcon IconFromPicture(const QImage& picture);

// The program's icon, the same picture that the desktop files carry.
QIcon ProgramIcon();

} // namespace qmv
