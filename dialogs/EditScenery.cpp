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
// The check boxes, one under the other, and the room kept right of them.
constexpr int kBoxLeft = 24, kBoxTop = 16, kBoxPitch = 24, kBoxRightMargin = 4;
// OK and Cancel side by side, centred under the boxes.
constexpr int kButtonTop = 180, kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 5;

// The layout face is wider than the one the dialog was drawn for, and a
// translation may be longer still: a caption that would be cut off gets
// the room it needs.
QCheckBox* MakeCheckBox(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setFont(parent->font());
    box->setGeometry(left, top, std::max(width, box->sizeHint().width()), height);
    box->resize(box->width() + MissingTextWidth(box), height);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setFont(parent->font());
    button->resize(kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

TEditSceneryDlg::TEditSceneryDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("EditSceneryDlg");
    setWindowTitle(QString::fromUtf8(EditSceneryCaption()));
    setFont(LayoutFont());

    ParkMapPanel = new ParkMapView(this);
    OKBtn = MakeButton(this, OKCaption());
    CancelBtn = MakeButton(this, CancelCaption());
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    OKBtn->setDefault(true);
    // The designed area keeps its size unless a caption needs more.
    int areaWidth = kClientWidth;
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const Conversion& c = Conversions[i];
        CheckBoxes[i] = MakeCheckBox(this, c.Caption(), kBoxLeft, kBoxTop + kBoxPitch * int(i), c.checkBoxWidth, 17);
        CheckBoxes[i]->setObjectName(c.checkBox);
        connect(CheckBoxes[i], &QCheckBox::toggled, this, [this] { ParkMapPanel->SetChosen(Options()); });
        areaWidth = std::max(areaWidth, CheckBoxes[i]->geometry().right() + 1 + kBoxRightMargin);
    }
    // Both buttons as wide as the wider caption needs.
    const int buttonWidth = kButtonWidth + std::max(MissingTextWidth(OKBtn), MissingTextWidth(CancelBtn));
    areaWidth = std::max(areaWidth, 2 * kBoxLeft + 2 * buttonWidth + kButtonGap);
    const int buttonsLeft = (areaWidth - 2 * buttonWidth - kButtonGap) / 2;
    OKBtn->setGeometry(buttonsLeft, kButtonTop, buttonWidth, kButtonHeight);
    CancelBtn->setGeometry(buttonsLeft + buttonWidth + kButtonGap, kButtonTop, buttonWidth, kButtonHeight);

    // The map to the right of the designed area widens the dialog, and
    // makes it taller only where the map needs it.
    ParkMapPanel->Place(areaWidth, kMapTop, ParkMapPanel->Side());
    FitToMap();
    ParkMapPanel->Resized = [this] { FitToMap(); };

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

void TEditSceneryDlg::FitToMap() {
    const QRect map = ParkMapPanel->geometry();
    setFixedSize(map.right() + 1 + kMapMargin,
                 std::max(kClientHeight, kMapTop + ParkMapPanel->PlacedHeight() + kMapMargin / 2));
}

void TEditSceneryDlg::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QDialog::setVisible(visible);
}

// Escape and the close box end up here, as Cancel does.
void TEditSceneryDlg::reject() { done(2); }

} // namespace qmv
