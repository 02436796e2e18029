#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "document/ParkMap.h"
#include "scenery/Scenery.h"
#include "win32/Dialog.h"
#include "win32/ParkMapView.h"

namespace qmv {

// Asks which of the scenery conversions to apply. No logic of its own:
// the edit-scenery command shows it and, after OK, reads the check boxes,
// which keep their state from one showing to the next.
class TEditSceneryDlg : public TDialog {
public:
    explicit TEditSceneryDlg(HWND owner);

    HWND OKBtn = nullptr;
    HWND CancelBtn = nullptr;
    // One for each row of Conversions, in its order.
    std::array<HWND, kConversionCount> CheckBoxes{};
    // Beside the boxes: the open file's map, marking what the ticked boxes
    // would change.
    std::unique_ptr<TParkMapView> ParkMapPanel;

    // The map to show at the next showings; notice: MapNotice of the file.
    void ShowMap(const std::optional<ParkMap>& map, const std::string& notice);

    static bool Checked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    HWND CheckBoxOf(bool SceneryOptions::*option) const;
    // The boxes as they stand now.
    SceneryOptions Options() const;

protected:
    void CreateControls() override;
    void Layout() override;
    void Command(int id, int code) override;

private:
    void ShowChosen();
};

extern TEditSceneryDlg* EditSceneryDlg;

} // namespace qmv
