#include "win32/EditScenery.h"

#include <algorithm>

#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "win32/Application.h"

namespace qmv {

TEditSceneryDlg* EditSceneryDlg = nullptr;

namespace {
// The check boxes' ids, in table order; and where they stand.
constexpr int kFirstBox = 101;
constexpr int kBoxLeft = 24, kBoxTop = 16, kBoxPitch = 24;
} // namespace

TEditSceneryDlg::TEditSceneryDlg(HWND owner) { CreateForm(owner, Widen(EditSceneryCaption()), 313, 214); }

void TEditSceneryDlg::CreateControls() {
    // Creation order is tab order.
    OKBtn = AddControl(L"BUTTON", Widen(OKCaption()), WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK);
    CancelBtn = AddControl(L"BUTTON", Widen(CancelCaption()), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
    const DWORD box = WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
    for (size_t i = 0; i < Conversions.size(); ++i)
        CheckBoxes[i] = AddControl(L"BUTTON", Widen(Conversions[i].Caption()), box, kFirstBox + int(i));
    // After the boxes: with a map, the tab stop that follows them.
    ParkMapPanel = std::make_unique<TParkMapView>(Handle);
    SetFocus(OKBtn);
}

// The dialog face may be wider than the one the dialog was drawn for: a
// caption that would be cut off gets the room it needs, within the dialog.
void TEditSceneryDlg::PlaceCheckBox(HWND box, int left, int top, int width, int height) {
    wchar_t caption[128] = {};
    GetWindowTextW(box, caption, 128);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SIZE text{};
    GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &text);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    // The box itself and the gap before its caption.
    const int needed = static_cast<int>(text.cx) + GetSystemMetrics(SM_CXMENUCHECK) + S(8);
    const int w = std::max(S(width), std::min(needed, S(313 - 4) - S(left)));
    SetWindowPos(box, nullptr, S(left), S(top), w, S(height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TEditSceneryDlg::Layout() {
    for (size_t i = 0; i < Conversions.size(); ++i)
        PlaceCheckBox(CheckBoxes[i], kBoxLeft, kBoxTop + kBoxPitch * int(i), Conversions[i].checkBoxWidth, 17);
    Place(OKBtn, 79, 180, 75, 25);
    Place(CancelBtn, 159, 180, 75, 25);
    // The designed area stays as it was; the map, whole device pixels per
    // tile, widens the dialog to its right, and makes it taller only where
    // it needs to.
    constexpr int kClientWidth = 313, kClientHeight = 214, kMapTop = 16, kMapMargin = 16;
    // The lines as wide as the map at the new dpi, not at the one before.
    ParkMapPanel->Place(S(kClientWidth), S(kMapTop), kMapSide * MapPixelsPerTile(static_cast<int>(Dpi())), Dpi());
    const int width = S(kClientWidth) + ParkMapPanel->Side() + S(kMapMargin);
    const int height = std::max(S(kClientHeight), S(kMapTop) + ParkMapPanel->PlacedHeight() + S(kMapMargin / 2));
    const SIZE outer = OuterSize(width, height, static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE)),
                                 static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE)), false, Dpi());
    SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TEditSceneryDlg::ShowMap(const std::optional<ParkMap>& map, const std::string& notice) {
    ParkMapPanel->SetMap(map, notice);
}

HWND TEditSceneryDlg::CheckBoxOf(bool SceneryOptions::*option) const {
    const size_t row = RowOf(option);
    return row < CheckBoxes.size() ? CheckBoxes[row] : nullptr;
}

SceneryOptions TEditSceneryDlg::Options() const { return OptionsOfBoxes(CheckBoxes, Checked); }

void TEditSceneryDlg::ShowChosen() { ParkMapPanel->SetChosen(Options()); }

void TEditSceneryDlg::Command(int id, int code) {
    if (id >= kFirstBox && id < kFirstBox + int(Conversions.size()) && code == BN_CLICKED)
        ShowChosen();
    else if (id == IDOK)
        Close(1);
    else if (id == IDCANCEL)
        Close(2); // Cancel and Escape
}

} // namespace qmv
