#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace qmv {

// Asks which scenery conversions to apply. Results: 1 for OK; 2 for Cancel,
// Escape and the close box. Closing only hides it, so the boxes keep their
// state from one showing to the next.
class TEditSceneryDlg : public QDialog {
public:
    explicit TEditSceneryDlg(QWidget* parent = nullptr);
    ~TEditSceneryDlg() override;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QCheckBox* MakeRoadsCheckBox;
    QCheckBox* SphinxToHouseCheckBox;
    QCheckBox* MineShaftToHouseCheckBox;
    QCheckBox* RepairVandalismCheckBox;

    void setVisible(bool visible) override;
    void reject() override;
};

// The one instance, created by start-up.
extern TEditSceneryDlg* EditSceneryDlg;

} // namespace qmv
