// The parts of the Windows window that need no window: the progress bar's
// pixels and the extension a save dialog adds. Run under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "win32/main.h"

namespace {

// A 340 x 20 canvas, white, that the bar is drawn on.
class Canvas {
public:
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<const uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        blue_ = CreateSolidBrush(RGB(0, 0, 255));
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        DeleteObject(blue_);
    }
    void Draw(const RECT& rect, float progress) {
        qmv::DrawProgressBar(dc_, rect, progress, blue_);
        GdiFlush();
    }
    // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels_[y * kWidth + x] & 0xFFFFFF; }
    int BlueColumns(int y) const {
        int n = 0;
        for (int x = 0; x < kWidth; ++x)
            n += At(x, y) == 0x0000FF;
        return n;
    }

    static constexpr int kWidth = 340;
    static constexpr int kHeight = 20;

private:
    HBITMAP bitmap_;
    const uint32_t* pixels_;
    HDC dc_;
    HGDIOBJ old_;
    HBRUSH blue_;
};

uint32_t Face() {
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST(ProgressBar, BlueColumnsFollowTheFractionRoundedHalfToEven) {
    struct Case {
        int right;
        float progress;
        int blue;
    } cases[] = {
        {326, 0.0f, 0},    // the default rectangle, 243 wide, empty
        {326, 1.0f, 243},  // full
        {326, 0.5f, 122},  // 121.5 rounds to the even 122
        {324, 0.5f, 120},  // 241 wide: 120.5 rounds to the even 120
        {326, 0.25f, 61},  // 60.75
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.Draw(RECT{83, 3, c.right, 18}, c.progress);
        EXPECT_EQ(canvas.BlueColumns(10), c.blue) << "right " << c.right << ", progress " << c.progress;
        // Blue from the left edge; the rest up to the right edge is button face.
        if (c.blue > 0) {
            EXPECT_EQ(canvas.At(83, 10), 0x0000FFu);
        }
        EXPECT_EQ(canvas.At(83 + c.blue, 10), c.blue == c.right - 83 ? 0xFFFFFFu : Face());
    }
}

TEST(ProgressBar, TouchesNothingOutsideItsRectangle) {
    Canvas canvas;
    canvas.Draw(RECT{83, 3, 326, 18}, 0.5f);
    for (int x = 0; x < Canvas::kWidth; ++x) {
        EXPECT_EQ(canvas.At(x, 2), 0xFFFFFFu) << "above, column " << x;
        EXPECT_EQ(canvas.At(x, 18), 0xFFFFFFu) << "below (bottom edge excluded), column " << x;
    }
    for (int y = 3; y < 18; ++y) {
        EXPECT_EQ(canvas.At(82, y), 0xFFFFFFu) << "left, row " << y;
        EXPECT_EQ(canvas.At(Canvas::kWidth - 1, y), 0xFFFFFFu) << "right, row " << y;
    }
}

TEST(SaveDialog, AddsTheSelectedTypesExtensionToANameWithoutOne) {
    const std::wstring filter = L"All Files (*.*)|*.*|QMV save games (*.SV4)|*.SV4";
    struct Case {
        DWORD index;
        const wchar_t* typed;
        const wchar_t* returned;
    } cases[] = {
        {2, L"C:\\Parks\\out1", L"C:\\Parks\\out1.SV4"},
        {2, L"C:\\My.Parks\\out1", L"C:\\My.Parks\\out1.SV4"}, // a dot in a folder is no extension
        {2, L"C:\\Parks\\out1.bak", L"C:\\Parks\\out1.bak"},
        {2, L"C:\\Parks\\old.out1", L"C:\\Parks\\old.out1"},
        {1, L"C:\\Parks\\out1", L"C:\\Parks\\out1"}, // All Files adds nothing
        {3, L"C:\\Parks\\out1", L"C:\\Parks\\out1"}, // no such type
    };
    for (const Case& c : cases)
        EXPECT_EQ(qmv::WithTypeExtension(filter, c.index, c.typed), c.returned) << "type " << c.index;
    EXPECT_EQ(qmv::WithTypeExtension(L"Parks|*.SV4;*.TD4", 1, L"C:\\out"), L"C:\\out");
}

TEST(SaveDialog, KeepsTheNameItFilledIn) {
    const std::wstring filter = L"All Files (*.*)|*.*|QMV save games (*.SV4)|*.SV4";
    struct Case {
        const wchar_t* filled;
        const wchar_t* returned;
        const wchar_t* saved;
    } cases[] = {
        {L"C:\\Parks\\park", L"C:\\Parks\\park", L"C:\\Parks\\park"},       // Return on the name filled in
        {L"C:\\Parks\\park", L"D:\\Elsewhere\\park", L"D:\\Elsewhere\\park"}, // the same name, another folder
        {L"C:\\Parks\\park", L"C:\\Parks\\park2", L"C:\\Parks\\park2.SV4"},  // typed
        {L"C:\\Parks\\park", L"C:\\Parks\\Park", L"C:\\Parks\\Park.SV4"},    // changed, if only in case
        {L"", L"C:\\Parks\\park", L"C:\\Parks\\park.SV4"},                    // nothing filled in
    };
    for (const Case& c : cases)
        EXPECT_EQ(qmv::SavedName(filter, 2, c.filled, c.returned), c.saved) << "returned " << c.returned;
}

} // namespace
