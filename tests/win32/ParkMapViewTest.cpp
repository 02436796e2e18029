// The park map in the Windows Edit Scenery dialog: the same pixels, counts
// and tile lines as the core makes, following the boxes. Run under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "description/Conversions.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "testkit/SavedGameBuilder.h"
#include "win32/Application.h"
#include "win32/EditScenery.h"

namespace qmv {
namespace {

using testkit::PathElement;
using testkit::SceneryElement;

// Builds the saved game once and shares the result across every test in this file: path elements
// on tiles 0 and 2, and a Sphinx on tile kMapSide + 3, which the tests below treat as row 1,
// column 3.
const FileFacts& Facts() {
    static const FileFacts facts = [] {
        testkit::SavedGameBuilder park;
        park.Tile(0) = {PathElement(0x10, 0x00, 0x30)};
        park.Tile(2) = {PathElement(0x20, 0x0C, 0x30)};
        park.Tile(kMapSide + 3) = {SceneryElement(kSphinx)};
        const std::vector<uint8_t> bytes = park.Encoded();
        return Inspect(bytes.data(), bytes.size(), "park.SV4");
    }();
    return facts;
}

// Reads at most 511 wide characters, so any longer window text is cut short before it is compared.
std::string TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return Narrow(text);
}

// BM_SETCHECK changes only the look of the box and sends no notification, so the BN_CLICKED is
// sent afterwards, as a real click would be. The check is set first so that the dialog's handler
// reads the new state.
void Tick(TEditSceneryDlg& dlg, HWND box) {
    const bool on = TEditSceneryDlg::Checked(box);
    SendMessageW(box, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageW(dlg.Handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

// The braces fill SceneryOptions in declaration order, so the order here must match its members:
// roads, Sphinx, mine shafts, vandalism.
SceneryOptions BoxesOf(const TEditSceneryDlg& dlg) {
    return {TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism))};
}

// Ticks boxes one at a time and checks, after each step, that the status line, the accessible
// description and every pixel of the view match what the core produces for the boxes' current
// state.
TEST(Win32ParkMap, FollowsTheBoxes) {
    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    const ParkMap& map = *Facts().map;
    // The notice for these facts is expected to be empty; the test checks this on the next lines.
    dlg.ShowMap(map, MapNotice(&Facts()));
    TParkMapView& view = *dlg.ParkMapPanel;
    EXPECT_EQ(TextOf(view.Handle), "Park map");
    EXPECT_EQ(TextOf(view.Notice), "");
    const HWND boxes[] = {
        dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
        dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse), dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)};
    // -1 checks the state as the dialog opens, without a tick. Every other entry toggles that box,
    // so an index that appears a second time turns its box back. This way boxes are both set and
    // cleared in mixed combinations.
    for (int box : {-1, 0, 1, 3, 0, 2, 1, 3}) {
        if (box >= 0)
            Tick(dlg, boxes[box]);
        const SceneryOptions chosen = BoxesOf(dlg);
        const std::string counts = MapCountsLine(map, chosen);
        SCOPED_TRACE(counts);
        EXPECT_EQ(TextOf(view.Line), counts);
        EXPECT_EQ(Narrow(view.Description()), counts);
        // The expected image is drawn by the core at the view's own pixels per tile, in BGRA. That
        // is the byte order the view's buffer is compared in.
        const MapImage expected = DrawParkMap(map, MapView{chosen, false, true, {}}, view.PixelsPerTile(),
                                              PixelFormat::BGRA);
        ASSERT_TRUE(view.Pixels());
        // Compares exactly expected.pixels.size() bytes. The view's buffer must be at least that
        // long.
        EXPECT_EQ(std::memcmp(view.Pixels(), expected.pixels.data(), expected.pixels.size()), 0);
    }
}

TEST(Win32ParkMap, SaysWhatIsPointedAt) {
    TEditSceneryDlg dlg(nullptr);
    const ParkMap& map = *Facts().map;
    dlg.ShowMap(map, {});
    TParkMapView& view = *dlg.ParkMapPanel;
    const int ppt = view.PixelsPerTile();
    const struct {
        int row, column;
    } tiles[] = {{0, 0}, {0, 2}, {1, 3}, {127, 127}};
    for (const auto& t : tiles) {
        // Points at the middle of each tile. For example, with ppt = 4, column 3 and row 1 give x
        // = 3 * 4 + 2 = 14 and y = 1 * 4 + 2 = 6.
        SendMessageW(view.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(t.column * ppt + ppt / 2, t.row * ppt + ppt / 2));
        EXPECT_EQ(TextOf(view.Line), TileLine(map, t.row, t.column, BoxesOf(dlg)));
    }
    SendMessageW(view.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(ppt / 2, ppt / 2));
    // The pointer stays on tile (0, 0) while a box is ticked. The tile line must follow the new
    // options without any further mouse move.
    Tick(dlg, dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads));
    EXPECT_EQ(TextOf(view.Line), TileLine(map, 0, 0, BoxesOf(dlg)));
    // When the pointer leaves the view, the line goes back to the counts for the current boxes.
    SendMessageW(view.Handle, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(TextOf(view.Line), MapCountsLine(map, BoxesOf(dlg)));
}

// A key as the dialog's message loop hands it on.
void Press(TEditSceneryDlg& dlg, UINT key) {
    // The message is addressed to the focused window. IsDialogMessageW handles Tab and other
    // dialog navigation; any key it does not take is translated and dispatched, as a normal
    // message loop would do.
    MSG msg{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
    if (!IsDialogMessageW(dlg.Handle, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// With a map, the map is a tab stop after the boxes; the arrow keys move a
// mark that the picture shows and the line and the description name.
TEST(Win32ParkMap, TakesTheFocusAndTheArrowKeys) {
    TEditSceneryDlg dlg(nullptr);
    const ParkMap& map = *Facts().map;
    dlg.ShowMap(map, {});
    TParkMapView& view = *dlg.ParkMapPanel;
    // The dialog is shown and brought to the front so that SetFocus and keyboard navigation act on
    // it.
    ShowWindow(dlg.Handle, SW_SHOW);
    SetForegroundWindow(dlg.Handle);
    EXPECT_TRUE(GetWindowLongPtrW(view.Handle, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, dlg.CheckBoxOf(&SceneryOptions::RepairVandalism), FALSE), view.Handle);
    EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, view.Handle, FALSE), dlg.OKBtn);
    const int ppt = view.PixelsPerTile();
    // The mark's ring width: half a tile, but never less than one pixel. For example, ppt = 3
    // gives 1 and ppt = 8 gives 4.
    const int ring = std::max(1, ppt / 2);
    auto pixel = [&](int x, int y) {
        // Four bytes per pixel, with rows Side() pixels long. In BGRA, p[2] is red and p[0] is
        // blue, so the result is 0xRRGGBB.
        const uint8_t* p = view.Pixels() + (static_cast<size_t>(y) * view.Side() + static_cast<size_t>(x)) * 4;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    };
    // Left of the Sphinx's tile (row 1, column 3): inside the mark's frame,
    // then outside it.
    const int innerX = 2 * ppt - 1, outerX = 2 * ppt - ring - 1, y = ppt;
    // Taken before the map has focus, so the pixels can be checked again once the mark is gone.
    const unsigned plainInner = pixel(innerX, y), plainOuter = pixel(outerX, y);

    SetFocus(dlg.CheckBoxOf(&SceneryOptions::RepairVandalism));
    Press(dlg, VK_TAB);
    ASSERT_EQ(GetFocus(), view.Handle);
    // The mark starts on tile (63, 63) when Tab brings focus to the map.
    EXPECT_EQ(TextOf(view.Line), TileLine(map, 63, 63, {}));
    // 62 presses of Up take the mark from row 63 to row 1, and 60 presses of Left take it from
    // column 63 to column 3: the Sphinx's tile.
    for (int i = 0; i < 62; ++i)
        Press(dlg, VK_UP);
    for (int i = 0; i < 60; ++i)
        Press(dlg, VK_LEFT);
    // Focus must still be on the map, so the arrow keys did not move it to another control.
    EXPECT_EQ(GetFocus(), view.Handle);
    EXPECT_EQ(TextOf(view.Line), TileLine(map, 1, 3, {}));
    EXPECT_NE(TextOf(view.Line).find("Sphinx"), std::string::npos);
    EXPECT_EQ(Narrow(view.Description()), TextOf(view.Line));
    EXPECT_EQ(pixel(innerX, y), kFocusMarkInner);
    EXPECT_EQ(pixel(outerX, y), kFocusMarkOuter);

    // Tab goes on to OK: no mark, and the counts again.
    Press(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), dlg.OKBtn);
    EXPECT_EQ(TextOf(view.Line), MapCountsLine(map, {}));
    EXPECT_EQ(Narrow(view.Description()), MapCountsLine(map, {}));
    EXPECT_EQ(pixel(innerX, y), plainInner);
    EXPECT_EQ(pixel(outerX, y), plainOuter);

    // Without a map, Tab passes it by.
    dlg.ShowMap(std::nullopt, MapNotice(nullptr));
    EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, dlg.CheckBoxOf(&SceneryOptions::RepairVandalism), FALSE), dlg.OKBtn);
    ShowWindow(dlg.Handle, SW_HIDE);
}

// With no map, the notice goes only into the accessible description, and both the line and the
// notice control stay empty. With a damaged map, the notice is shown under the map.
TEST(Win32ParkMap, NoticeInPlaceOfAMissingMapAndUnderADamagedOne) {
    TEditSceneryDlg dlg(nullptr);
    TParkMapView& view = *dlg.ParkMapPanel;
    const std::string none = MapNotice(nullptr);
    dlg.ShowMap(std::nullopt, none);
    EXPECT_FALSE(view.HasMap());
    EXPECT_EQ(view.Pixels(), nullptr);
    EXPECT_EQ(TextOf(view.Line), "");
    EXPECT_EQ(TextOf(view.Notice), "");
    EXPECT_EQ(Narrow(view.Description()), none);
    const std::string damaged = "This saved game is damaged: its file checksum does not match its contents.";
    dlg.ShowMap(Facts().map, damaged);
    EXPECT_TRUE(view.HasMap());
    EXPECT_EQ(TextOf(view.Notice), damaged);
    EXPECT_EQ(TextOf(view.Line), MapCountsLine(*Facts().map, BoxesOf(dlg)));
}

// The designed area as it was, at the window's dpi, the map to its right
// in whole pixels per tile.
TEST(Win32ParkMap, DialogGrowsToTheRight) {
    TEditSceneryDlg dlg(nullptr);
    const UINT dpi = DpiOf(dlg.Handle);
    TParkMapView& view = *dlg.ParkMapPanel;
    // The tile size follows from the dialog's dpi alone.
    EXPECT_EQ(view.PixelsPerTile(), MapPixelsPerTile(static_cast<int>(dpi)));
    RECT client{}, map{};
    GetClientRect(dlg.Handle, &client);
    GetWindowRect(view.Handle, &map);
    // Converts the screen rectangle, taken as two POINTs, into the dialog's client coordinates.
    MapWindowPoints(nullptr, dlg.Handle, reinterpret_cast<POINT*>(&map), 2);
    EXPECT_EQ(map.left, Scaled(313, dpi));
    // The view is exactly kMapSide whole tiles on each side, with no partial pixels per tile.
    EXPECT_EQ(map.right - map.left, kMapSide * view.PixelsPerTile());
    EXPECT_EQ(map.bottom - map.top, kMapSide * view.PixelsPerTile());
    // The client area ends 16 scaled units to the right of the map.
    EXPECT_EQ(client.right, map.right + Scaled(16, dpi));
    EXPECT_GE(client.bottom, Scaled(214, dpi));
    RECT notice{};
    GetWindowRect(view.Notice, &notice);
    MapWindowPoints(nullptr, dlg.Handle, reinterpret_cast<POINT*>(&notice), 2);
    EXPECT_LE(notice.bottom, client.bottom);
    // Without a map, not a tab stop: Tab goes through the designed controls only.
    EXPECT_FALSE(GetWindowLongPtrW(view.Handle, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), FALSE), dlg.OKBtn);
}

// The counts line with every box ticked takes more than two lines; it and
// the notice under it are shown whole, at 96 and at 192 dpi.
TEST(Win32ParkMap, TheCountsLineIsShownWholeWithEveryBoxTicked) {
    // The four counts end up in the counts line checked below: 464 path tiles, 1 Sphinx, 2 mine
    // shafts and 22 vandalized objects.
    const std::vector<uint8_t> bytes = testkit::ParkToConvert(464, 1, 2, 22).Encoded();
    const FileFacts facts = Inspect(bytes.data(), bytes.size(), "park.SV4");
    const std::string damaged = "This saved game is damaged: its file checksum does not match its contents.";

    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    TParkMapView& view = *dlg.ParkMapPanel;
    dlg.ShowMap(facts.map, damaged);
    // Each box is toggled once from its initial state. The assertion after the loop requires all
    // four effects to be present.
    for (const HWND box : dlg.CheckBoxes)
        Tick(dlg, box);
    ASSERT_EQ(TextOf(view.Line), "464 path tiles become roads, 1 Sphinx becomes a house, 2 mine shafts become houses, "
                                 "22 vandalized objects repaired");
    for (const UINT dpi : {96u, 192u}) {
        SCOPED_TRACE(dpi);
        RECT suggested{};
        GetWindowRect(dlg.Handle, &suggested);
        // Passing the current window rectangle as the suggested one makes the dialog lay itself
        // out again at the new dpi.
        SendMessageW(dlg.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT dialog{};
        GetClientRect(dlg.Handle, &dialog);
        auto placed = [&](HWND control) {
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, dlg.Handle, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        const RECT line = placed(view.Line), notice = placed(view.Notice);
        EXPECT_LE(line.bottom, notice.top);
        EXPECT_LE(notice.bottom, dialog.bottom);
        for (const HWND control : {view.Line, view.Notice}) {
            wchar_t text[512] = {};
            GetWindowTextW(control, text, 512);
            RECT client{};
            GetClientRect(control, &client);
            HDC dc = GetDC(control);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
            // The width is fixed at the control's width. With DT_WORDBREAK, DT_CALCRECT then
            // reports the height the wrapped text needs, to compare with the control's height.
            RECT needed{0, 0, client.right, 0};
            DrawTextW(dc, text, -1, &needed, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            EXPECT_LE(needed.right, client.right) << Narrow(text);
            EXPECT_LE(needed.bottom, client.bottom) << Narrow(text) << ": cut off";
        }
    }
}

// A box for every row of the table, captioned as the row says, in its
// order from the top and in the tab order after Cancel.
TEST(Win32EditScenery, HasABoxForEveryConversion) {
    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    HWND previous = dlg.CancelBtn;
    // Starting at -1 lets the first box's top pass the strictly-greater check.
    LONG top = -1;
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const HWND box = dlg.CheckBoxes[i];
        SCOPED_TRACE(Conversions[i].Caption());
        ASSERT_TRUE(box && GetParent(box) == dlg.Handle);
        EXPECT_EQ(TextOf(box), Conversions[i].Caption());
        EXPECT_EQ(dlg.CheckBoxOf(Conversions[i].Option()), box);
        // Each box must follow the previous one in the tab order, starting from Cancel.
        EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, previous, FALSE), box);
        RECT r{};
        GetWindowRect(box, &r);
        EXPECT_GT(r.top, top);
        top = r.top;
        previous = box;
    }
}

} // namespace
} // namespace qmv
