// The park map in the Windows Edit Scenery dialog: the same pixels, counts
// and tile lines as the core makes, following the boxes. Run under Wine.
#include <gtest/gtest.h>

#include <windows.h>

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

std::string TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return Narrow(text);
}

void Tick(TEditSceneryDlg& dlg, HWND box) {
    const bool on = TEditSceneryDlg::Checked(box);
    SendMessageW(box, BM_SETCHECK, on ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageW(dlg.Handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

SceneryOptions BoxesOf(const TEditSceneryDlg& dlg) {
    return {TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse)),
            TEditSceneryDlg::Checked(dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism))};
}

TEST(Win32ParkMap, FollowsTheBoxes) {
    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    const ParkMap& map = *Facts().map;
    dlg.ShowMap(map, MapNotice(&Facts()));
    TParkMapView& view = *dlg.ParkMapPanel;
    EXPECT_EQ(TextOf(view.Handle), "Park map");
    EXPECT_EQ(TextOf(view.Notice), "");
    const HWND boxes[] = {
        dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
        dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse), dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)};
    for (int box : {-1, 0, 1, 3, 0, 2, 1, 3}) {
        if (box >= 0)
            Tick(dlg, boxes[box]);
        const SceneryOptions chosen = BoxesOf(dlg);
        const std::string counts = MapCountsLine(map, chosen);
        SCOPED_TRACE(counts);
        EXPECT_EQ(TextOf(view.Line), counts);
        EXPECT_EQ(Narrow(view.Description()), counts);
        const MapImage expected = DrawParkMap(map, MapView{chosen, false, true}, view.PixelsPerTile(),
                                              PixelFormat::BGRA);
        ASSERT_TRUE(view.Pixels());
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
        SendMessageW(view.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(t.column * ppt + ppt / 2, t.row * ppt + ppt / 2));
        EXPECT_EQ(TextOf(view.Line), TileLine(map, t.row, t.column, BoxesOf(dlg)));
    }
    SendMessageW(view.Handle, WM_MOUSEMOVE, 0, MAKELPARAM(ppt / 2, ppt / 2));
    Tick(dlg, dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads));
    EXPECT_EQ(TextOf(view.Line), TileLine(map, 0, 0, BoxesOf(dlg)));
    SendMessageW(view.Handle, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(TextOf(view.Line), MapCountsLine(map, BoxesOf(dlg)));
}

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
    EXPECT_EQ(view.PixelsPerTile(), MapPixelsPerTile(static_cast<int>(dpi)));
    RECT client{}, map{};
    GetClientRect(dlg.Handle, &client);
    GetWindowRect(view.Handle, &map);
    MapWindowPoints(nullptr, dlg.Handle, reinterpret_cast<POINT*>(&map), 2);
    EXPECT_EQ(map.left, Scaled(313, dpi));
    EXPECT_EQ(map.right - map.left, kMapSide * view.PixelsPerTile());
    EXPECT_EQ(map.bottom - map.top, kMapSide * view.PixelsPerTile());
    EXPECT_EQ(client.right, map.right + Scaled(16, dpi));
    EXPECT_GE(client.bottom, Scaled(214, dpi));
    RECT notice{};
    GetWindowRect(view.Notice, &notice);
    MapWindowPoints(nullptr, dlg.Handle, reinterpret_cast<POINT*>(&notice), 2);
    EXPECT_LE(notice.bottom, client.bottom);
    // Not a tab stop: Tab goes through the designed controls only.
    EXPECT_FALSE(GetWindowLongPtrW(view.Handle, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetNextDlgTabItem(dlg.Handle, dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), FALSE), dlg.OKBtn);
}

// The counts line with every box ticked takes more than two lines; it and
// the notice under it are shown whole, at 96 and at 192 dpi.
TEST(Win32ParkMap, TheCountsLineIsShownWholeWithEveryBoxTicked) {
    testkit::SavedGameBuilder park;
    for (int t = 0; t < 464; ++t)
        park.Tile(t) = {PathElement(0x10, 0x00, 0x30)};
    for (int t = 0; t < 22; ++t)
        park.Tile(1000 + t) = {PathElement(0x20, 0x0C, 0x30)};
    park.Tile(2000) = {SceneryElement(kSphinx)};
    park.Tile(2001) = {SceneryElement(kMineShaft)};
    park.Tile(2002) = {SceneryElement(kMineShaft)};
    const std::vector<uint8_t> bytes = park.Encoded();
    const FileFacts facts = Inspect(bytes.data(), bytes.size(), "park.SV4");
    const std::string damaged = "This saved game is damaged: its file checksum does not match its contents.";

    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    TParkMapView& view = *dlg.ParkMapPanel;
    dlg.ShowMap(facts.map, damaged);
    for (const HWND box : dlg.CheckBoxes)
        Tick(dlg, box);
    ASSERT_EQ(TextOf(view.Line), "464 path tiles become roads, 1 Sphinx becomes a house, 2 mine shafts become houses, "
                                 "22 vandalized objects repaired");
    for (const UINT dpi : {96u, 192u}) {
        SCOPED_TRACE(dpi);
        RECT suggested{};
        GetWindowRect(dlg.Handle, &suggested);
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
    LONG top = -1;
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const HWND box = dlg.CheckBoxes[i];
        SCOPED_TRACE(Conversions[i].caption);
        ASSERT_TRUE(box && GetParent(box) == dlg.Handle);
        EXPECT_EQ(TextOf(box), Conversions[i].caption);
        EXPECT_EQ(dlg.CheckBoxOf(Conversions[i].Option()), box);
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
