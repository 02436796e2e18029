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
constexpr int kOKLeft = 79, kCancelLeft = 159, kButtonTop = 180, kButtonWidth = 75, kButtonHeight = 25;
constexpr int kClientWidth = 313, kClientHeight = 214;
// Between the boxes and the map, and right of the map.
constexpr int kMapMargin = 16;
} // namespace

TEditSceneryDlg::TEditSceneryDlg(HWND owner) {
    CreateForm(owner, Widen(EditSceneryCaption()), kClientWidth, kClientHeight);
}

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

// Every control has its designed place; one whose text needs more room
// (another language, a wider face) grows to the right, and what stands
// beside it moves along: the buttons stay centred under the boxes, the
// map to the right of the widest box.
void TEditSceneryDlg::Layout() {
    int area = S(kClientWidth);
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const int width = std::max(S(Conversions[i].checkBoxWidth), WidthForText(CheckBoxes[i], Dpi()));
        SetWindowPos(CheckBoxes[i], nullptr, S(kBoxLeft), S(kBoxTop + kBoxPitch * int(i)), width, S(17),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        area = std::max(area, S(kBoxLeft) + width + S(kMapMargin));
    }
    const int ok = std::max(S(kButtonWidth), WidthForText(OKBtn, Dpi()));
    const int cancel = std::max(S(kButtonWidth), WidthForText(CancelBtn, Dpi()));
    // The row centred as designed, wider by what the buttons grew.
    const int okGrew = ok - S(kButtonWidth);
    const int grew = okGrew + cancel - S(kButtonWidth);
    area = std::max(area, S(kCancelLeft + kButtonWidth) - S(kOKLeft) + grew + 2 * S(kBoxLeft));
    const int shift = ((area - S(kClientWidth)) - grew) / 2;
    SetWindowPos(OKBtn, nullptr, S(kOKLeft) + shift, S(kButtonTop), ok, S(kButtonHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(CancelBtn, nullptr, S(kCancelLeft) + shift + okGrew, S(kButtonTop), cancel, S(kButtonHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The map, whole device pixels per tile, widens the dialog to the right
    // of that area, and makes it taller only where it needs to.
    constexpr int kMapTop = 16;
    // The lines as wide as the map at the new dpi, not at the one before.
    ParkMapPanel->Place(area, S(kMapTop), kMapSide * MapPixelsPerTile(static_cast<int>(Dpi())), Dpi());
    const int width = area + ParkMapPanel->Side() + S(kMapMargin);
    const int height = std::max(S(kClientHeight), S(kMapTop) + ParkMapPanel->PlacedHeight() + S(kMapMargin / 2));
    const SIZE outer = OuterSize(width, height, static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE)),
                                 static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE)), false, Dpi());
    SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TEditSceneryDlg::ShowMap(const std::optional<ParkMap>& map, const std::string& notice) {
    ParkMapPanel->SetMap(map, notice);
    // A longer notice may need another line.
    Layout();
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
