#include "dialogs/ParkMapView.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qmv {

namespace {

QLabel* MakeLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(parent->font());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Room for a line that wraps once.
int LineHeight(const QWidget* w) { return 2 * w->fontMetrics().lineSpacing(); }

} // namespace

ParkMapView::ParkMapView(QWidget* parent)
    : QWidget(parent), Line(MakeLine(parent)), Notice(MakeLine(parent)) {
    setObjectName("ParkMapView");
    Line->setObjectName("ParkMapLine");
    Notice->setObjectName("ParkMapNotice");
    setAccessibleName(QString::fromUtf8(kParkMapName));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetMap(std::nullopt, MapNotice(nullptr));
}

int ParkMapView::PixelsPerTile() const {
    return MapPixelsPerTile(static_cast<int>(std::lround(96 * devicePixelRatioF())));
}

int ParkMapView::Side() const {
    return static_cast<int>(std::ceil(kMapSide * PixelsPerTile() / devicePixelRatioF() - 1e-9));
}

int ParkMapView::PlacedHeight() const { return Side() + 4 + 2 * LineHeight(this); }

void ParkMapView::Place(int left, int top, int lineWidth) {
    const int side = Side();
    setGeometry(left, top, side, side);
    const int h = LineHeight(this);
    Line->setGeometry(left, top + side + 4, lineWidth, h);
    Notice->setGeometry(left, top + side + 4 + h, lineWidth, h);
}

void ParkMapView::SetMap(std::optional<ParkMap> map, const std::string& notice) {
    map_ = std::move(map);
    notice_ = notice;
    pointed_.reset();
    pictureStale_ = true;
    // Without a map the notice is in the square, where the map would be.
    Notice->setText(map_ ? QString::fromStdString(notice_) : QString());
    ShowCounts();
    update();
}

void ParkMapView::SetChosen(const SceneryOptions& chosen) {
    chosen_ = chosen;
    pictureStale_ = true;
    ShowCounts();
    if (pointed_ && map_)
        SetLine(TileLine(*map_, pointed_->row, pointed_->column, chosen_));
    update();
}

void ParkMapView::SetLine(const std::string& text) { Line->setText(QString::fromStdString(text)); }

void ParkMapView::ShowCounts() {
    if (map_) {
        const std::string counts = MapCountsLine(*map_, chosen_);
        SetLine(counts);
        setAccessibleDescription(QString::fromStdString(counts));
    } else {
        SetLine({});
        setAccessibleDescription(QString::fromStdString(notice_));
    }
}

void ParkMapView::ShowTileAt(QPointF position) {
    const double dpr = devicePixelRatioF();
    const auto tile = map_ ? TileAtPixel(static_cast<int>(std::floor(position.x() * dpr)),
                                         static_cast<int>(std::floor(position.y() * dpr)), PixelsPerTile())
                           : std::nullopt;
    if (!tile) {
        pointed_.reset();
        ShowCounts();
        return;
    }
    if (pointed_ && pointed_->row == tile->row && pointed_->column == tile->column)
        return;
    pointed_ = tile;
    SetLine(TileLine(*map_, tile->row, tile->column, chosen_));
}

const QImage& ParkMapView::Picture() {
    const int ppt = PixelsPerTile();
    if (!map_) {
        picture_ = QImage();
    } else if (pictureStale_ || picture_.width() != kMapSide * ppt) {
        if (picture_.width() != kMapSide * ppt)
            picture_ = QImage(kMapSide * ppt, kMapSide * ppt, QImage::Format_RGBA8888);
        DrawParkMap(*map_, MapView{chosen_, false, true}, ppt, PixelFormat::RGBA, picture_.bits(),
                    static_cast<size_t>(picture_.bytesPerLine()));
        picture_.setDevicePixelRatio(devicePixelRatioF());
    }
    pictureStale_ = false;
    return picture_;
}

void ParkMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (map_) {
        painter.drawImage(QPointF(0, 0), Picture());
        return;
    }
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(notice_));
}

void ParkMapView::mouseMoveEvent(QMouseEvent* event) { ShowTileAt(event->position()); }

void ParkMapView::leaveEvent(QEvent*) {
    pointed_.reset();
    ShowCounts();
}

} // namespace qmv
