#pragma once

#include <cstdint>
#include <vector>

namespace qmv {

enum class ToolPicture { Open, Save, Edit, Exit };

// Pixels in 8-bit RGBA with straight alpha, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // 0xAARRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    bool operator==(const Image&) const = default;
};

// Sizes in logical pixels, at 96 pixels per inch.
inline constexpr int kToolPictureSide = 16;
inline constexpr int kAboutPictureWidth = 136;
inline constexpr int kAboutPictureHeight = 112;

// The device pixels that `logical` pixels take at `scale` (1 at 96 dpi).
int ScaledSize(int logical, double scale);

// The pictures are kept as art drawn at 1x and at 2x; any other scale is
// resampled from the art at the next size up (or 2x above it).

// The enabled image of a tool button.
Image ToolPictureImage(ToolPicture which, double scale = 1.0);

// A disabled button's image, made from the enabled one: engraved, the
// darker parts in grey with a white shadow below and to the right, the
// lighter parts dropped.
Image DisabledImage(const Image& enabled, double scale = 1.0);

// A tool button's picture: the enabled and the disabled image side by side.
Image ToolPictureStrip(ToolPicture which, double scale = 1.0);

// The About box's picture, opaque.
Image AboutPicture(double scale = 1.0);

// The program's icon, `side` pixels square (1 to 256).
Image ProgramIconImage(int side);

} // namespace qmv
