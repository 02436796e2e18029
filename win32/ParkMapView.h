#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "document/ParkMap.h"
#include "scenery/Scenery.h"

namespace qmv {

// The park map beside the Edit Scenery dialog's check boxes, drawn by the
// core into a kept 32-bit bitmap at whole device pixels per tile: a child
// window that is the map's square itself, so that pointing into it is
// pointing at a tile. Its window text, "Park map", is its accessible name.
// With a map it is a tab stop after the check boxes, and the arrow keys
// move a mark from tile to tile. The line under it (counts, or the tile
// pointed at or marked) and the notice under that are two static controls
// of the same parent, placed with it.
class TParkMapView {
public:
    explicit TParkMapView(HWND parent);
    ~TParkMapView();
    TParkMapView(const TParkMapView&) = delete;
    TParkMapView& operator=(const TParkMapView&) = delete;

    HWND Handle = nullptr;
    HWND Line = nullptr;
    HWND Notice = nullptr;

    // map: nothing for a file without one, whose notice then fills the
    // square; notice: MapNotice of the file.
    void SetMap(std::optional<ParkMap> map, const std::string& notice);
    // The ticked boxes: marks and counts follow at once.
    void SetChosen(const SceneryOptions& chosen);

    // The square's top left corner and the lines' width, in device pixels,
    // for a dpi; the map is redrawn when the dpi changes.
    void Place(int left, int top, int lineWidth, UINT dpi);
    int PixelsPerTile() const { return MapPixelsPerTile(static_cast<int>(dpi_)); }
    int Side() const { return kMapSide * PixelsPerTile(); }
    // The square and both lines together.
    int PlacedHeight() const { return Side() + Scaled(4) + countsHeight_ + noticeHeight_; }

    bool HasMap() const { return map_.has_value(); }
    // What the square shows now: the bitmap's pixels (BGRA, rows from the
    // top), empty without a map.
    const uint8_t* Pixels();
    // What screen readers hear besides the name: the counts, or the notice.
    const std::wstring& Description() const { return description_; }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    void Paint();
    void PointAt(std::optional<TilePosition> tile);
    void ShowLines();
    // After the mark or the lines changed.
    void ShowMark();
    bool Key(WPARAM key);
    void SetLine(const std::string& text);
    void Redraw();
    int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
    // Two lines of the lines' font: the least room for each.
    int TwoLines() const;
    // What text needs at a width, in the lines' font.
    SIZE Measure(const std::wstring& text, int width) const;

    std::optional<ParkMap> map_;
    SceneryOptions chosen_;
    MapLines lines_;
    std::wstring description_;
    bool tracking_ = false;
    UINT dpi_ = 96;
    HBITMAP bitmap_ = nullptr;
    uint8_t* bits_ = nullptr;
    int bitmapSide_ = 0;
    bool stale_ = true;
    // The line's height: room for the longest counts line; the notice's:
    // room for the one it shows, as placed last.
    int countsHeight_ = 0;
    int noticeHeight_ = 0;
};

} // namespace qmv
