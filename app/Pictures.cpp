/*
 * Turns core images into Qt images and icons; ToolIcon and ProgramIcon add one pixmap per scale or
 * size, each through ToQImage.
 */
#include "app/Pictures.h"

#include <QPixmap>

namespace qmv {

QImage ToQImage(const Image& image, double scale) {
    QImage out(image.rgba.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
    // The QImage above only wraps image.rgba; the copy owns its pixels, so it outlives the core
    // image.
    out = out.copy();
    out.setDevicePixelRatio(scale);
    return out;
}

QIcon ToolIcon(ToolPicture which) {
    QIcon icon;
    for (const double scale : kIconScales) {
        const Image enabled = ToolPictureImage(which, scale);
        icon.addPixmap(QPixmap::fromImage(ToQImage(enabled, scale)), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(ToQImage(DisabledImage(enabled, scale), scale)), QIcon::Disabled);
    }
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 96, 128, 256})
        icon.addPixmap(QPixmap::fromImage(ToQImage(ProgramIconImage(side))));
    return icon;
}

} // namespace qmv
