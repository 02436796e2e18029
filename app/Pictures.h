#pragma once

#include <QIcon>
#include <QImage>

#include "description/Pictures.h"

namespace qmv {

// The scales at which icons carry an image of their own, so that the
// picture stays sharp at 100 %, 150 % and 200 %.
inline constexpr double kIconScales[] = {1.0, 1.5, 2.0};

// A core image as a QImage of the same pixels, marked with its scale as
// device pixel ratio.
QImage ToQImage(const Image& image, double scale = 1.0);

// A tool button's icon: the enabled and the disabled image at each scale.
QIcon ToolIcon(ToolPicture which);

// The program's icon, at the usual icon sizes and their 1.5x and 2x.
QIcon ProgramIcon();

} // namespace qmv
