#pragma once

// The park map as every front end shows it: what each tile holds, worked
// out once from decoded data, drawn as pixels for any set of conversions,
// and the texts that go with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenery/Scenery.h"

namespace qmv {

struct FileFacts;

// What a tile of the map shows, as a legend lists it, highest priority
// first: the conversions by their map priority, then any other path, then
// other elements only. A tile that holds elements of several takes the
// colour of the first.
struct TileLegendEntry {
    unsigned rgb; // 0xRRGGBB
    const char* name;
};
const std::vector<TileLegendEntry>& TileLegend();
// An index into TileLegend().
using TileClass = size_t;
unsigned TileColour(TileClass cls);
// The class of the tiles that hold what a conversion applies to.
TileClass ClassOfConversion(bool SceneryOptions::*option);

// A tile that the chosen conversions change is outlined in white, a colour
// no tile has and that stands out from the dark ground and from all five
// bright colours. One mark serves all four conversions: the tile's own
// colour already says which one touches it. At 1 or 2 pixels per tile an
// outline would cover the whole square, so the square is white.
inline constexpr unsigned kMarkColour = 0xFFFFFF;
const char* MarkLegend();

// The screen readers' name of the map; its description is MapCountsLine.
const char* ParkMapName();

// What kinds of element a tile holds, as bits: for conversion i (the order
// of kSceneryConversions), bit i where an element meets its rule, and bit
// HoldsAgain(i) where one meets it again after its change (a repaired low
// nibble of 15 becomes 8); the last bit for paths of any kind.
constexpr uint16_t HoldsConversion(size_t i) { return uint16_t(1u << i); }
constexpr uint16_t HoldsAgain(size_t i) { return uint16_t(1u << (kConversionCount + i)); }
inline constexpr uint16_t kHoldsPath = uint16_t(1u << (2 * kConversionCount));
inline constexpr int kTileHoldsCombinations = 1 << (2 * kConversionCount + 1);
static_assert(2 * kConversionCount + 1 <= 16, "a tile's kinds fit its 16 bits");

inline constexpr int kMinPixelsPerTile = 1;
inline constexpr int kMaxPixelsPerTile = 32;

// The map of one saved game: small (two bytes a tile) and cheap to copy; every
// picture and text below is made from it without the decoded data.
class ParkMap {
public:
    // Nothing when the data ends before the last element of the last tile.
    static std::optional<ParkMap> FromDecoded(const uint8_t* data, size_t size);

    // row and column from 0 to 127, row 0 at the top.
    uint16_t Holds(int row, int column) const { return holds_[static_cast<size_t>(row * kMapSide + column)]; }
    // The tile's class once the applied conversions are made; with none,
    // as the file is.
    TileClass ClassOf(int row, int column, const SceneryOptions& applied = {}) const;
    // Whether the chosen conversions change something on the tile.
    bool Changes(int row, int column, const SceneryOptions& chosen) const;

    // What all four conversions would change, and where the map ends: the
    // same as SurveyScenery with every flag set.
    const SceneryReport& Survey() const { return survey_; }
    // The counts of the chosen conversions only; the others are 0.
    SceneryReport Counts(const SceneryOptions& chosen) const;

    // The map of the data once the applied conversions are made: the same
    // as FromDecoded of the converted data, without it.
    ParkMap Converted(const SceneryOptions& applied) const;

private:
    ParkMap() = default;
    std::vector<uint16_t> holds_;
    SceneryReport survey_;
    // For each conversion, the elements that meet its rule again after its
    // change.
    std::array<size_t, kConversionCount> again_{};
};

enum class PixelFormat {
    RGBA, // bytes red, green, blue, 255 (QImage::Format_RGBA8888)
    BGRA, // bytes blue, green, red, 255 (a 32-bit Windows DIB)
    RGB,  // bytes red, green, blue (a PNG without alpha)
};
inline constexpr int BytesPerPixel(PixelFormat f) { return f == PixelFormat::RGB ? 3 : 4; }

struct TilePosition {
    int row = 0;
    int column = 0;
};

// The keyboard's mark: a square frame one tile clear of the tile the arrow
// keys chose, white inside black, so that it shows on every tile colour and
// is told apart from the white outlines of the changes.
inline constexpr unsigned kFocusMarkInner = 0xFFFFFF;
inline constexpr unsigned kFocusMarkOuter = 0x000000;

// What to draw.
struct MapView {
    // The ticked boxes.
    SceneryOptions chosen;
    // The map as the chosen conversions would leave it, instead of as the
    // file is.
    bool after = false;
    // Mark the tiles the chosen conversions change.
    bool marks = true;
    // The tile the keyboard's mark frames; nothing for no mark.
    std::optional<TilePosition> focus;
};

struct MapImage {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::RGBA;
    // Row by row from the top, width * BytesPerPixel(format) bytes a row.
    std::vector<uint8_t> pixels;
};

// One pixelsPerTile square per tile (kMinPixelsPerTile to
// kMaxPixelsPerTile), 128 * pixelsPerTile pixels a side. Throws
// std::invalid_argument for a size out of range.
MapImage DrawParkMap(const ParkMap& map, const MapView& view, int pixelsPerTile,
                     PixelFormat format = PixelFormat::RGBA);
// The same into memory of the caller's (a bitmap kept between redraws):
// 128 * pixelsPerTile rows, stride bytes apart.
void DrawParkMap(const ParkMap& map, const MapView& view, int pixelsPerTile, PixelFormat format, uint8_t* out,
                 size_t stride);

// The size of a tile on a screen of that many dots per inch: 2 pixels at
// 96 dpi, in proportion above, so that the map is at least 256 pixels a
// side at 96 dpi and keeps its size on the screen; always whole pixels,
// so that it stays sharp.
int MapPixelsPerTile(int dpi);

// The tile under a point of the picture; nothing outside it.
std::optional<TilePosition> TileAtPixel(int x, int y, int pixelsPerTile);

// The one line of counts for the ticked boxes: "464 path tiles become
// roads, 22 vandalized objects repaired"; "Nothing to convert" when they
// change nothing.
std::string MapCountsLine(const ParkMap& map, const SceneryOptions& chosen);
// The line of counts at its longest, every conversion at a count of six
// digits: the room a view keeps for it.
std::string LongestCountsLine();

// What a tile holds and what the ticked boxes do to it: "path: becomes a
// road", "Sphinx: could become a house; path: nothing to convert".
std::string TileText(const ParkMap& map, int row, int column, const SceneryOptions& chosen);
// The line shown while pointing at a tile: its row and column, then
// TileText.
std::string TileLine(const ParkMap& map, int row, int column, const SceneryOptions& chosen);

// What a map view's lines say as the player ticks boxes, points at tiles
// and moves the keyboard's mark: one rule for every front end, which draws
// the map with Mark() and shows Line() under it, NoticeUnder() beneath that
// and Description() to screen readers.
class MapLines {
public:
    // The map the view shows (nothing for a file without one; the view
    // keeps it) and MapNotice of its file; nothing is pointed at, and the
    // mark is back on the middle of the map.
    void SetMap(const ParkMap* map, std::string notice);
    void SetChosen(const SceneryOptions& chosen);
    // The tile under the pointer, or nothing when it is off the map or has
    // left it; false when the lines stay as they were.
    bool PointAt(std::optional<TilePosition> tile);
    // Whether the view has the keyboard focus, which shows the mark; false
    // when neither the lines nor the mark change.
    bool Focus(bool focused);
    // An arrow key: the mark moves that many rows and columns, stopping at
    // the edges of the map; false when neither the lines nor the mark
    // change.
    bool MoveMark(int rows, int columns);

    // The tile the mark frames while the view has the focus and a map.
    std::optional<TilePosition> Mark() const;
    // The tile last pointed at or chosen with the keys while the mark
    // shows, else the tile pointed at, else the one the mark frames, else
    // the counts; empty without a map.
    std::string Line() const;
    // The counts, or without a map the notice; while the mark shows, the
    // line, so that a screen reader on the map hears the tile it chose.
    std::string Description() const;
    // The notice under the map; empty without a map, whose notice fills
    // the square instead.
    std::string NoticeUnder() const;
    const std::string& Notice() const { return notice_; }

private:
    const ParkMap* map_ = nullptr;
    std::string notice_;
    SceneryOptions chosen_;
    std::optional<TilePosition> pointed_;
    TilePosition mark_ = kMarkStart;
    bool focused_ = false;
    // The keys moved the mark since the pointer last moved to a tile.
    bool byKeys_ = false;

    // Where the page's keys start too.
    static constexpr TilePosition kMarkStart{63, 63};
};

// The line the map area shows for an opened file: in place of the map when
// there is none (not a saved game, or its map incomplete), under it for a
// damaged saved game; empty for a sound one. facts: nothing when the file
// could not be looked into at all.
std::string MapNotice(const FileFacts* facts);

} // namespace qmv
