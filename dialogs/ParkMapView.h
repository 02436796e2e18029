#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "document/ParkMap.h"
#include "scenery/Scenery.h"

class QLabel;

namespace qmv {

// The park map beside the Edit Scenery dialog's check boxes, drawn by the
// core: this widget is the map's square itself, so that pointing into it is
// pointing at a tile. With a map it takes the focus after the check boxes,
// and the arrow keys move a mark from tile to tile. The line under it
// (counts, or the tile pointed at or marked) and the notice under that are
// two labels of the same parent, placed with it.
class ParkMapView : public QWidget {
public:
    explicit ParkMapView(QWidget* parent);

    // map: nothing for a file without one, whose notice then fills the
    // square; notice: MapNotice of the file.
    void SetMap(std::optional<ParkMap> map, const std::string& notice);
    // The ticked boxes: marks and counts follow at once.
    void SetChosen(const SceneryOptions& chosen);

    // The square at left, top; the two lines under it, width wide.
    void Place(int left, int top, int lineWidth);
    // The square's side in this widget's pixels, and the height of the
    // square and both lines together, which a long notice makes taller.
    int Side() const;
    int PlacedHeight() const;

    // Tile squares in device pixels, so that the map stays sharp at any
    // scale factor.
    int PixelsPerTile() const;
    bool HasMap() const { return map_.has_value(); }
    // What the map square shows now, at PixelsPerTile.
    const QImage& Picture();

    QLabel* Line;
    QLabel* Notice;
    // Runs when a longer line or notice has made PlacedHeight taller, or a
    // shorter notice shorter again.
    std::function<void()> Resized;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void ShowLines();
    void FitLines();
    void ShowTileAt(QPointF position);
    void PointAt(std::optional<TilePosition> tile);
    // After the mark or the lines changed.
    void ShowMark();

    std::optional<ParkMap> map_;
    SceneryOptions chosen_;
    MapLines lines_;
    QImage picture_;
    bool pictureStale_ = true;
    // The line's height: room for the longest counts line.
    int countsHeight_ = 0;
};

} // namespace qmv
