#include "dialogs/EditScenery.h"

#include <QCheckBox>
#include <algorithm>
#include <QPushButton>

#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "dialogs/Layout.h"
#include "dialogs/ParkMapView.h"

namespace qmv {

TEditSceneryDlg* EditSceneryDlg = nullptr;

namespace {

constexpr int kClientWidth = 313;
constexpr int kClientHeight = 214;
// The map's margins: level with the first box, and as far from the edges.
constexpr int kMapTop = 16;
constexpr int kMapMargin = 16;
// The check boxes, one under the other.
constexpr int kBoxLeft = 24, kBoxTop = 16, kBoxPitch = 24;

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
    setWindowTitle(QString::fromUtf8(EditSceneryCaption()));
    setFont(LayoutFont());

    // The designed area stays as it was; the map widens the dialog to its
    // right, and makes it taller only where the map needs it.
    ParkMapPanel = new ParkMapView(this);
    ParkMapPanel->Place(kClientWidth, kMapTop, ParkMapPanel->Side());
    setFixedSize(kClientWidth + ParkMapPanel->Side() + kMapMargin,
                 std::max(kClientHeight, kMapTop + ParkMapPanel->PlacedHeight() + kMapMargin / 2));

    OKBtn = MakeButton(this, OKCaption(), 79, 180);
    CancelBtn = MakeButton(this, CancelCaption(), 159, 180);
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const Conversion& c = Conversions[i];
        CheckBoxes[i] = MakeCheckBox(this, c.Caption(), kBoxLeft, kBoxTop + kBoxPitch * int(i), c.checkBoxWidth, 17);
        CheckBoxes[i]->setObjectName(c.checkBox);
        connect(CheckBoxes[i], &QCheckBox::toggled, this, [this] { ParkMapPanel->SetChosen(Options()); });
    }

    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    setTabOrder(OKBtn, CancelBtn);
    QWidget* previous = CancelBtn;
    for (QCheckBox* box : CheckBoxes) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, ParkMapPanel);
    OKBtn->setFocus();
}

TEditSceneryDlg::~TEditSceneryDlg() {
    if (EditSceneryDlg == this)
        EditSceneryDlg = nullptr;
}

QCheckBox* TEditSceneryDlg::CheckBoxOf(bool SceneryOptions::*option) const {
    const size_t row = RowOf(option);
    return row < CheckBoxes.size() ? CheckBoxes[row] : nullptr;
}

SceneryOptions TEditSceneryDlg::Options() const { return OptionsOfBoxes(CheckBoxes, [](const QCheckBox* box) { return box->isChecked(); }); }

void TEditSceneryDlg::ShowMap(const std::optional<ParkMap>& map, const std::string& notice) {
    ParkMapPanel->SetMap(map, notice);
}

void TEditSceneryDlg::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QDialog::setVisible(visible);
}

// Escape and the close box end up here, as Cancel does.
void TEditSceneryDlg::reject() { done(2); }

} // namespace qmv
