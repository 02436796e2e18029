/*
 * Shows the open file's park map in the scenery dialog, with two labels under it: a line of counts
 * or of the tile pointed at, and a notice. The text and the mark live in lines_. SetMap,
 * SetChosen, the mouse, focus and the arrow keys all feed it, and each change goes through
 * ShowLines. ShowLines refits the labels and calls Resized when the block's height changes. The
 * picture is redrawn lazily in Picture() when pictureStale_ is set or the tile size has changed.
 */
#include "dialogs/ParkMapView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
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
    setAccessibleName(QString::fromUtf8(ParkMapName()));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // The view starts with no map, which also turns focus off and fills the notice.
    SetMap(std::nullopt, MapNotice(nullptr));
}

int ParkMapView::PixelsPerTile() const {
    // The tile size follows the effective dpi: a device pixel ratio of 1.5 asks for 144 dpi.
    return MapPixelsPerTile(static_cast<int>(std::lround(96 * devicePixelRatioF())));
}

int ParkMapView::Side() const {
    // The side is in logical pixels, rounded up so the widget covers the whole picture; the 1e-9
    // keeps an exact quotient from rounding up through floating-point error.
    return static_cast<int>(std::ceil(kMapSide * PixelsPerTile() / devicePixelRatioF() - 1e-9));
}

// The map, a 4-pixel gap, the counts line and the notice, top to bottom.
int ParkMapView::PlacedHeight() const { return Side() + 4 + countsHeight_ + Notice->height(); }

void ParkMapView::Place(int left, int top, int lineWidth) {
    const int side = Side();
    setGeometry(left, top, side, side);
    const int h = LineHeight(this);
    // With every box ticked the counts take more than two lines.
    const QRect longest = Line->fontMetrics().boundingRect(
        QRect(0, 0, lineWidth, 100000), Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(LongestCountsLine()));
    // The counts line gets at least two lines of room, or as much as the longest counts line needs
    // at lineWidth.
    countsHeight_ = std::max(h, longest.height());
    Line->setGeometry(left, top + side + 4, lineWidth, countsHeight_);
    Notice->setGeometry(left, top + side + 4 + countsHeight_, lineWidth, h);
    FitLines();
}

void ParkMapView::FitLines() {
    const int before = PlacedHeight();
    // A tile's line in a language that says it at greater length than the
    // counts at their longest: the room it needs, from then on.
    countsHeight_ = std::max(countsHeight_, Line->heightForWidth(Line->width()));
    Line->resize(Line->width(), countsHeight_);
    // Two lines for the notice, or as many as a longer one needs.
    Notice->setGeometry(Notice->x(), Line->geometry().bottom() + 1, Notice->width(),
                        std::max(LineHeight(this), Notice->heightForWidth(Notice->width())));
    // Resized lets the dialog refit itself, and is called only when the total height has actually
    // changed.
    if (PlacedHeight() != before && Resized)
        Resized();
}

void ParkMapView::SetMap(std::optional<ParkMap> map, const std::string& notice) {
    map_ = std::move(map);
    lines_.SetMap(map_ ? &*map_ : nullptr, notice);
    // Any change of map, choices or mark makes the picture stale; Picture redraws it at the next
    // paint.
    pictureStale_ = true;
    // Without a map there is no tile to choose: Tab passes it by.
    setFocusPolicy(map_ ? Qt::StrongFocus : Qt::NoFocus);
    Notice->setText(QString::fromStdString(lines_.NoticeUnder()));
    ShowLines();
    update();
}

void ParkMapView::SetChosen(const SceneryOptions& chosen) {
    chosen_ = chosen;
    lines_.SetChosen(chosen);
    pictureStale_ = true;
    ShowLines();
    update();
}

void ParkMapView::ShowLines() {
    Line->setText(QString::fromStdString(lines_.Line()));
    FitLines();
    setAccessibleDescription(QString::fromStdString(lines_.Description()));
}

void ParkMapView::PointAt(std::optional<TilePosition> tile) {
    // ShowLines runs only when lines_ reports a change.
    if (lines_.PointAt(tile))
        ShowLines();
}

void ParkMapView::ShowMark() {
    // The picture is redrawn as well, because the mark is drawn into it (lines_.Mark() goes to
    // DrawParkMap).
    ShowLines();
    pictureStale_ = true;
    update();
}

void ParkMapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (lines_.Focus(true))
        ShowMark();
}

void ParkMapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (lines_.Focus(false))
        ShowMark();
}

void ParkMapView::keyPressEvent(QKeyEvent* event) {
    int rows = 0, columns = 0;
    switch (event->key()) {
    case Qt::Key_Up: rows = -1; break;
    case Qt::Key_Down: rows = 1; break;
    case Qt::Key_Left: columns = -1; break;
    case Qt::Key_Right: columns = 1; break;
    default:
        // Enter, Escape and Tab go on to the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    if (lines_.MoveMark(rows, columns))
        ShowMark();
}

void ParkMapView::ShowTileAt(QPointF position) {
    const double dpr = devicePixelRatioF();
    // Widget coordinates are scaled to device pixels and floored, so the tile is found in the
    // picture's own pixels: at ratio 1, x 10.6 falls in pixel 10.
    PointAt(TileAtPixel(static_cast<int>(std::floor(position.x() * dpr)), static_cast<int>(std::floor(position.y() * dpr)),
                        PixelsPerTile()));
}

const QImage& ParkMapView::Picture() {
    const int ppt = PixelsPerTile();
    if (!map_) {
        picture_ = QImage();
    } else if (pictureStale_ || picture_.width() != kMapSide * ppt) {
        if (picture_.width() != kMapSide * ppt)
            picture_ = QImage(kMapSide * ppt, kMapSide * ppt, QImage::Format_RGBA8888);
        DrawParkMap(*map_, MapView{chosen_, false, true, lines_.Mark()}, ppt, PixelFormat::RGBA, picture_.bits(),
                    static_cast<size_t>(picture_.bytesPerLine()));
        // With the ratio set, drawing at the origin fills Side() logical pixels.
        picture_.setDevicePixelRatio(devicePixelRatioF());
    }
    // The flag is also cleared when there is no map, since SetMap sets it again whenever a map
    // arrives.
    pictureStale_ = false;
    return picture_;
}

void ParkMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (map_) {
        painter.drawImage(QPointF(0, 0), Picture());
        return;
    }
    // The view is marked opaque, so without a map the whole rect must be painted here.
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    // Adjusted by -1 so that the frame's right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromStdString(lines_.Notice()));
}

void ParkMapView::mouseMoveEvent(QMouseEvent* event) { ShowTileAt(event->position()); }

// Leaving the widget clears the tile pointed at.
void ParkMapView::leaveEvent(QEvent*) { PointAt(std::nullopt); }

} // namespace qmv
