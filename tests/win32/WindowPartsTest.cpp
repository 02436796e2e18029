// The parts of the Windows window that need no window: the progress bar's
// pixels and the menus built from the description. Run under Wine.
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

std::wstring MenuText(HMENU menu, UINT id) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
    return text;
}

// A command added to the description shows in its menu, with its caption,
// shortcut and id, beside the program's own, as the window builds them.
TEST(MenuBar, ShowsACommandAddedToTheDescription) {
    qmv::ProgramDescription program = qmv::Program();
    qmv::CommandEntry test;
    test.id = "TestItem";
    test.menu = "Edit1";
    test.caption = "&Test command";
    test.hint = "Runs the test command";
    test.shortcut = qmv::Shortcut{'T', false, true};
    test.separatorBefore = "N2";
    program.commands.push_back(test);
    const qmv::TMenuBar bar = qmv::BuildMenuBar(program);

    ASSERT_EQ(GetMenuItemCount(bar.Bar), 3);
    const HMENU edit = bar.Menus.at("Edit1");
    ASSERT_EQ(GetMenuItemCount(edit), 3); // Scenery..., the separator, the test command
    const qmv::TMenuItem item = bar.Items.at("TestItem");
    EXPECT_EQ(item.Menu, edit);
    EXPECT_EQ(item.Id, qmv::kFirstCommand + program.commands.size() - 1);
    EXPECT_EQ(GetMenuItemID(edit, 2), item.Id);
    EXPECT_EQ(MenuText(edit, item.Id), L"&Test command\tCtrl+T");
    EXPECT_TRUE(GetMenuState(edit, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(bar.Separators.at("N2").Menu, edit);
    ASSERT_EQ(bar.Shortcuts.size(), 2u);
    EXPECT_EQ(bar.Shortcuts[1].cmd, item.Id);
    EXPECT_EQ(bar.Shortcuts[1].key, 'T');
    EXPECT_EQ(bar.Shortcuts[1].fVirt, FVIRTKEY | FCONTROL);

    // The program's own menus are as they were.
    const HMENU file = bar.Menus.at("FileMenu");
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(MenuText(file, bar.Items.at("ExitItem").Id), L"E&xit\tAlt+X");
    EXPECT_TRUE(GetMenuState(file, bar.Items.at("SaveItem").Id, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(GetMenuItemCount(bar.Menus.at("Help1")), 1);
    wchar_t caption[32] = {};
    GetMenuStringW(bar.Bar, 1, caption, 32, MF_BYPOSITION);
    EXPECT_STREQ(caption, L"&Edit");
    DestroyMenu(bar.Bar);
}

} // namespace
