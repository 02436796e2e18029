#include "dialogs/EditScenery.h"

#include <QCheckBox>
#include <QPushButton>

#include "dialogs/Layout.h"

namespace qmv {

TEditSceneryDlg* EditSceneryDlg = nullptr;

namespace {

constexpr int kClientWidth = 313;
constexpr int kClientHeight = 214;

QCheckBox* MakeCheckBox(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setFont(parent->font());
    // The layout face is wider than the one the dialog was drawn for: a
    // caption that would be cut off gets the room it needs.
    width = std::max(width, std::min(box->sizeHint().width(), kClientWidth - left - 4));
    box->setGeometry(left, top, width, height);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setFont(parent->font());
    button->setGeometry(left, top, 75, 25);
    return button;
}

} // namespace

TEditSceneryDlg::TEditSceneryDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("EditSceneryDlg");
    setWindowTitle("Edit Scenery Dialog");
    setFont(LayoutFont());
    setFixedSize(kClientWidth, kClientHeight);

    OKBtn = MakeButton(this, "OK", 79, 180);
    CancelBtn = MakeButton(this, "Cancel", 159, 180);
    MakeRoadsCheckBox = MakeCheckBox(this, "Convert double wide tarmac paths to roads", 24, 16, 249, 17);
    SphinxToHouseCheckBox = MakeCheckBox(this, "Convert Sphinx to house", 24, 40, 193, 17);
    MineShaftToHouseCheckBox = MakeCheckBox(this, "Convert mine shaft to house", 24, 64, 185, 17);
    RepairVandalismCheckBox = MakeCheckBox(this, "Repair Vandalized objects", 24, 88, 193, 17);
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    MakeRoadsCheckBox->setObjectName("MakeRoadsCheckBox");
    SphinxToHouseCheckBox->setObjectName("SphinxToHouseCheckBox");
    MineShaftToHouseCheckBox->setObjectName("MineShaftToHouseCheckBox");
    RepairVandalismCheckBox->setObjectName("RepairVandalismCheckBox");

    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, MakeRoadsCheckBox);
    setTabOrder(MakeRoadsCheckBox, SphinxToHouseCheckBox);
    setTabOrder(SphinxToHouseCheckBox, MineShaftToHouseCheckBox);
    setTabOrder(MineShaftToHouseCheckBox, RepairVandalismCheckBox);
    OKBtn->setFocus();
}

TEditSceneryDlg::~TEditSceneryDlg() {
    if (EditSceneryDlg == this)
        EditSceneryDlg = nullptr;
}

void TEditSceneryDlg::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QDialog::setVisible(visible);
}

// Escape and the close box end up here, as Cancel does.
void TEditSceneryDlg::reject() { done(2); }

} // namespace qmv
