/*
 * Turns the core's RGBA images into top-down DIB sections. Tool pictures are made on first request
 * for each picture and size, cached for the whole run, and alpha-blended onto a button; the About
 * picture is made anew for each caller.
 */
#include "win32/Pictures.h"

#include <cstdint>
#include <map>
#include <utility>

namespace qmv {

namespace {

// A top-down DIB section of image's pixels: 32-bit premultiplied BGRA, or
// with alpha false 24-bit BGR with rows padded to four bytes.
HBITMAP MakeBitmap(const Image& image, bool alpha) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = alpha ? 32 : 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    const int depth = alpha ? 4 : 3;
    // Rows are padded to four bytes: a 5-pixel 24-bit row takes 15 bytes, rounded up to 16; 32-bit
    // rows are already whole.
    const int stride = (image.width * depth + 3) & ~3;
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            uint8_t* q = out + y * stride + x * depth;
            const unsigned a = alpha ? p[3] : 255;
            // Premultiplies with rounding: red 200 at alpha 128 gives (200 * 128 + 127) / 255 =
            // 100; without alpha, a is 255 and each value stays as it is.
            q[0] = static_cast<uint8_t>((p[2] * a + 127) / 255);
            q[1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
            q[2] = static_cast<uint8_t>((p[0] * a + 127) / 255);
            if (alpha)
                q[3] = static_cast<uint8_t>(a);
        }
    GdiFlush();
    return bitmap;
}

} // namespace

HBITMAP ToolPictureBitmap(ToolPicture which, UINT dpi) {
    static std::map<std::pair<ToolPicture, int>, HBITMAP> made;
    const double scale = dpi / 96.0;
    // Keyed by the scaled side, not the dpi, so two dpis that round to the same size share one
    // bitmap; a failed make is cached as null too.
    const auto key = std::make_pair(which, ScaledSize(kToolPictureSide, scale));
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, MakeBitmap(ToolPictureStrip(which, scale), true)).first;
    return found->second;
}

void DrawToolPicture(HDC dc, int x, int y, ToolPicture which, bool disabled, UINT dpi) {
    HBITMAP picture = ToolPictureBitmap(which, dpi);
    if (!picture)
        return;
    const int side = ScaledSize(kToolPictureSide, dpi / 96.0);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The strip holds the enabled image at x 0 and the disabled one at x side, so only the source
    // x differs.
    AlphaBlend(dc, x, y, side, side, source, disabled ? side : 0, 0, side, side, blend);
    SelectObject(source, old);
    DeleteDC(source);
}

HBITMAP DrawAboutPicture(double scale) { return MakeBitmap(AboutPicture(scale), false); }

} // namespace qmv
