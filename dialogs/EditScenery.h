#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>

#include "document/ParkMap.h"
#include "scenery/Scenery.h"

class QCheckBox;
class QPushButton;

namespace qmv {

class ParkMapView;

// Asks which scenery conversions to apply. Results: 1 for OK; 2 for Cancel,
// Escape and the close box. Closing only hides it, so the boxes keep their
// state from one showing to the next.
class TEditSceneryDlg : public QDialog {
public:
    explicit TEditSceneryDlg(QWidget* parent = nullptr);
    ~TEditSceneryDlg() override;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    // One for each row of Conversions, in its order, named as the row says
    // (MakeRoadsCheckBox...).
    std::array<QCheckBox*, kConversionCount> CheckBoxes{};
    // Beside the boxes: the open file's map, marking what the ticked boxes
    // would change.
    ParkMapView* ParkMapPanel;

    QCheckBox* CheckBoxOf(bool SceneryOptions::*option) const;
    // The boxes as they stand now.
    SceneryOptions Options() const;

    // The map to show at the next showings; notice: MapNotice of the file.
    void ShowMap(const std::optional<ParkMap>& map, const std::string& notice);

    void setVisible(bool visible) override;
    void reject() override;

private:
    // The map beside the designed area, its lines under it.
    void FitToMap();
};

// The one instance, created by start-up.
extern TEditSceneryDlg* EditSceneryDlg;

} // namespace qmv
