// The Win32 side of the pictures: each window's dpi gets the core's image
// drawn for it, and drawing puts exactly those pixels on the screen.
#include "win32/Pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace qmv {
namespace {

// The four tool pictures each test goes through.
constexpr ToolPicture kAll[] = {ToolPicture::Open, ToolPicture::Save, ToolPicture::Edit, ToolPicture::Exit};

// The pixels of a 32-bit bitmap, as 0xAARRGGBB (premultiplied as stored).
std::vector<uint32_t> Read(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so pixels[y * width + x] is row y counted from the
    // top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC dc = GetDC(nullptr);
    // GetDIBits needs a device context; the screen's is used and released right after.
    GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return pixels;
}

// Scales each colour channel by alpha / 255, rounded to nearest by adding 127. For example,
// 0x80FF0000 gives a = 128 and red (255 * 128 + 127) / 255 = 128, so the result is 0x80800000.
uint32_t Premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto c = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255 << shift; };
    return a << 24 | c(16) | c(8) | c(0);
}

TEST(Win32Pictures, EachDpiGetsItsOwnImages) {
    struct Case {
        UINT dpi;
        double scale;
        int side;
    };
    // The side is 16 pixels times the scale. Each bitmap holds two such squares side by side.
    for (const Case c : {Case{96, 1.0, 16}, Case{120, 1.25, 20}, Case{144, 1.5, 24}, Case{192, 2.0, 32}}) {
        SCOPED_TRACE(c.dpi);
        for (const ToolPicture which : kAll) {
            HBITMAP bitmap = ToolPictureBitmap(which, c.dpi);
            ASSERT_NE(bitmap, nullptr);
            BITMAP info{};
            GetObjectW(bitmap, sizeof info, &info);
            EXPECT_EQ(info.bmWidth, 2 * c.side);
            EXPECT_EQ(info.bmHeight, c.side);
            EXPECT_EQ(info.bmBitsPixel, 32);
            // A second request at the same dpi must return the same handle rather than build a new
            // bitmap.
            EXPECT_EQ(ToolPictureBitmap(which, c.dpi), bitmap) << "made once per size";
            const Image strip = ToolPictureStrip(which, c.scale);
            const std::vector<uint32_t> pixels = Read(bitmap, 2 * c.side, c.side);
            for (int y = 0; y < c.side; ++y)
                for (int x = 0; x < 2 * c.side; ++x)
                    ASSERT_EQ(pixels[y * 2 * c.side + x], Premultiplied(strip.Pixel(x, y))) << x << "," << y;
        }
    }
}

// Drawn on white, the enabled and the disabled image come out as the core's
// pixels over white; at 100 % the pictures have no partly covering pixels,
// so there the result is exact.
TEST(Win32Pictures, DrawingPutsTheImageOnTheScreen) {
    for (const UINT dpi : {96u, 192u}) {
        const double scale = dpi / 96.0;
        const int side = ScaledSize(kToolPictureSide, scale);
        for (const ToolPicture which : kAll)
            for (const bool disabled : {false, true}) {
                SCOPED_TRACE(testing::Message() << dpi << (disabled ? " disabled" : " enabled"));
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                // The canvas is one pixel larger on every side. The border must stay white, which
                // catches any drawing outside the picture.
                info.bmiHeader.biWidth = side + 2;
                info.bmiHeader.biHeight = -(side + 2);
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                void* bits = nullptr;
                // A DIB section exposes its bits directly, so the drawn pixels can be read without
                // GetDIBits.
                HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                HDC dc = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(dc, canvas);
                const RECT all{0, 0, side + 2, side + 2};
                FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                DrawToolPicture(dc, 1, 1, which, disabled, dpi);
                // Drawing may be batched, so it is flushed before the bits are read.
                GdiFlush();
                const Image enabled = ToolPictureImage(which, scale);
                const Image image = disabled ? DisabledImage(enabled, scale) : enabled;
                const auto* pixels = static_cast<const uint32_t*>(bits);
                int off = 0;
                for (int y = 0; y < side + 2; ++y)
                    for (int x = 0; x < side + 2; ++x) {
                        // The top byte is masked off, so only RGB is compared.
                        const uint32_t got = pixels[y * (side + 2) + x] & 0xFFFFFF;
                        uint32_t want = 0xFFFFFF;
                        if (x >= 1 && y >= 1 && x <= side && y <= side) {
                            const uint32_t p = image.Pixel(x - 1, y - 1), a = p >> 24;
                            auto over = [&](int shift) {
                                // Blends the image over white, rounding to nearest. Alpha 0 gives
                                // 255 (white); alpha 255 gives the colour itself.
                                return ((((p >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
                            };
                            want = over(16) | over(8) | over(0);
                        }
                        for (int shift : {0, 8, 16}) {
                            const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
                            // Exact at 96 dpi. At 192 dpi each channel may differ by up to 2,
                            // because partly covering pixels are allowed there.
                            if (dpi == 96 ? d != 0 : (d > 2 || d < -2))
                                ++off;
                        }
                    }
                EXPECT_EQ(off, 0);
                SelectObject(dc, old);
                DeleteDC(dc);
                DeleteObject(canvas);
            }
    }
}

TEST(Win32Pictures, AboutPictureForTheBoxDpi) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        HBITMAP bitmap = DrawAboutPicture(scale);
        ASSERT_NE(bitmap, nullptr);
        const Image picture = AboutPicture(scale);
        const std::vector<uint32_t> pixels = Read(bitmap, picture.width, picture.height);
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, picture.width);
        EXPECT_EQ(info.bmHeight, picture.height);
        // The About bitmap has 24 bits per pixel. Read still converts it to 32-bit values, so the
        // alpha byte is masked off before comparing.
        EXPECT_EQ(info.bmBitsPixel, 24);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                ASSERT_EQ(pixels[y * picture.width + x] & 0xFFFFFF, picture.Pixel(x, y) & 0xFFFFFF) << x << "," << y;
        // The test frees this bitmap once it is checked. The tool bitmaps above are left in place,
        // since the same handles come back on later calls.
        DeleteObject(bitmap);
    }
}

} // namespace
} // namespace qmv
