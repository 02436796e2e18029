#include "document/ParkMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "document/Inspect.h"
#include "document/Words.h"

namespace qmv {

unsigned TileColour(TileClass cls) {
    for (const auto& entry : kTileLegend)
        if (entry.cls == cls)
            return entry.rgb;
    return 0;
}

namespace {

constexpr uint16_t kStillVandalized = kHoldsStillVandalizedPath | kHoldsStillVandalizedRoadPath;
constexpr uint16_t kAnyVandalized = kHoldsVandalizedPath | kHoldsVandalizedRoadPath | kStillVandalized;
constexpr uint16_t kAnyRoad = kHoldsRoadPath | kHoldsVandalizedRoadPath | kHoldsStillVandalizedRoadPath;
constexpr uint16_t kAnyPath = kHoldsPath | kAnyRoad | kAnyVandalized;

struct ElementCounts {
    size_t roads = 0, sphinxes = 0, mineShafts = 0, repairs = 0, stillVandalized = 0;
};

// The kind bit of one element, worked out without a branch: the kinds come
// in no order a branch predictor could learn.
inline uint16_t HoldsOf(const uint8_t* e, ElementCounts& counts) {
    const unsigned kind = ElementKind(e);
    const unsigned path = kind == kKindPath;
    const unsigned scenery = kind == kKindScenery;
    // High nibbles 3, 6, 9 and 12 of byte 6.
    const unsigned roadShape = (0x1248u >> (e[6] >> 4)) & 1;
    const unsigned road = path & (e[4] == 0x10) & roadShape;
    const unsigned low = e[5] & 0x0Fu;
    const unsigned vandalized = path & (low > 7);
    const unsigned still = vandalized & (low == 0x0F);
    const unsigned sphinx = scenery & (e[4] == kSphinx);
    const unsigned mineShaft = scenery & (e[4] == kMineShaft);
    counts.roads += road;
    counts.repairs += vandalized;
    counts.sphinxes += sphinx;
    counts.mineShafts += mineShaft;
    counts.stillVandalized += still;
    // kHoldsPath shifted by 0 to 5: plain, road, vandalized, both, and the
    // two still vandalized after a repair.
    const unsigned pathBit = path << (road + 2 * vandalized + 2 * still);
    const unsigned other = (path | sphinx | mineShaft) ^ 1u;
    return uint16_t(pathBit | sphinx << 6 | mineShaft << 7 | other << 8);
}
static_assert(kHoldsRoadPath == kHoldsPath << 1 && kHoldsVandalizedPath == kHoldsPath << 2 &&
              kHoldsVandalizedRoadPath == kHoldsPath << 3 && kHoldsStillVandalizedPath == kHoldsPath << 4 &&
              kHoldsStillVandalizedRoadPath == kHoldsPath << 5 && kHoldsSphinx == 1 << 6 &&
              kHoldsMineShaft == 1 << 7 && kHoldsOther == 1 << 8);

// What a conversion leaves no longer meets its own test (a road's byte 4 is
// 0x40, a house's byte 4 is 3 or 1), except a repaired low nibble of 15,
// which is 8; and no conversion makes an element meet another's test.
TileClass ClassOfHolds(uint16_t holds, const SceneryOptions& applied) {
    if ((holds & kHoldsSphinx) && !applied.SphinxToHouse)
        return TileClass::Sphinx;
    if ((holds & kHoldsMineShaft) && !applied.MineShaftToHouse)
        return TileClass::MineShaft;
    if ((holds & kAnyVandalized) && (!applied.RepairVandalism || (holds & kStillVandalized)))
        return TileClass::VandalizedPath;
    if ((holds & kAnyRoad) && !applied.MakeRoads)
        return TileClass::RoadPath;
    if (holds & kAnyPath)
        return TileClass::OtherPath;
    return TileClass::Other;
}

bool HoldsChange(uint16_t holds, const SceneryOptions& chosen) {
    return (chosen.MakeRoads && (holds & kAnyRoad)) || (chosen.RepairVandalism && (holds & kAnyVandalized)) ||
           (chosen.SphinxToHouse && (holds & kHoldsSphinx)) || (chosen.MineShaftToHouse && (holds & kHoldsMineShaft));
}

using Pixel = std::array<uint8_t, 4>;

Pixel PixelOf(unsigned rgb, PixelFormat format) {
    const auto r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
    if (format == PixelFormat::BGRA)
        return {b, g, r, 255};
    return {r, g, b, 255};
}

} // namespace

std::optional<ParkMap> ParkMap::FromDecoded(const uint8_t* data, size_t size) {
    ParkMap map;
    map.holds_.assign(kMapTiles, 0);
    uint16_t* holds = map.holds_.data();
    ElementCounts counts;
    // The walk of WalkMap, with the end of a tile added in rather than
    // branched on: tiles of one to four elements at random would miss
    // nearly every other time.
    size_t pos = kMapStart;
    size_t tile = 0;
    while (tile < size_t(kMapTiles)) {
        if (size < kElementSize || pos > size - kElementSize)
            return std::nullopt;
        const uint8_t* e = data + pos;
        holds[tile] = uint16_t(holds[tile] | HoldsOf(e, counts));
        tile += IsLastOfTile(e);
        pos += kElementSize;
    }
    map.survey_.MapComplete = true;
    map.survey_.MapEnd = pos;
    map.survey_.Roads = counts.roads;
    map.survey_.Sphinxes = counts.sphinxes;
    map.survey_.MineShafts = counts.mineShafts;
    map.survey_.Repairs = counts.repairs;
    map.stillVandalized_ = counts.stillVandalized;
    return map;
}

ParkMap ParkMap::Converted(const SceneryOptions& applied) const {
    // What each kind becomes; paths by their index from kHoldsPath: road
    // (1) plus twice the vandalism (0 none, 1 some, 2 still after a repair).
    std::array<uint16_t, 9> becomes{};
    for (unsigned road = 0; road < 2; ++road)
        for (unsigned vandalism = 0; vandalism < 3; ++vandalism) {
            const unsigned roadAfter = road && !applied.MakeRoads;
            const unsigned vandalismAfter = applied.RepairVandalism ? (vandalism == 2 ? 1 : 0) : vandalism;
            becomes[road + 2 * vandalism] = uint16_t(kHoldsPath << (roadAfter + 2 * vandalismAfter));
        }
    becomes[6] = applied.SphinxToHouse ? kHoldsOther : kHoldsSphinx;
    becomes[7] = applied.MineShaftToHouse ? kHoldsOther : kHoldsMineShaft;
    becomes[8] = kHoldsOther;
    std::array<uint16_t, kTileHoldsCombinations> table{};
    for (unsigned m = 0; m < kTileHoldsCombinations; ++m)
        for (unsigned bit = 0; bit < becomes.size(); ++bit)
            if (m & (1u << bit))
                table[m] = uint16_t(table[m] | becomes[bit]);

    ParkMap map = *this;
    for (uint16_t& h : map.holds_)
        h = table[h];
    SceneryReport& r = map.survey_;
    if (applied.MakeRoads)
        r.Roads = 0;
    if (applied.SphinxToHouse)
        r.Sphinxes = 0;
    if (applied.MineShaftToHouse)
        r.MineShafts = 0;
    if (applied.RepairVandalism) {
        // A low nibble of 15 becomes 8, which a repair still takes.
        r.Repairs = map.stillVandalized_;
        map.stillVandalized_ = 0;
    }
    return map;
}

TileClass ParkMap::ClassOf(int row, int column, const SceneryOptions& applied) const {
    return ClassOfHolds(Holds(row, column), applied);
}

bool ParkMap::Changes(int row, int column, const SceneryOptions& chosen) const {
    return HoldsChange(Holds(row, column), chosen);
}

SceneryReport ParkMap::Counts(const SceneryOptions& chosen) const {
    SceneryReport r = survey_;
    r.Roads = chosen.MakeRoads ? r.Roads : 0;
    r.Sphinxes = chosen.SphinxToHouse ? r.Sphinxes : 0;
    r.MineShafts = chosen.MineShaftToHouse ? r.MineShafts : 0;
    r.Repairs = chosen.RepairVandalism ? r.Repairs : 0;
    return r;
}

namespace {

// A frame from (left, top) to (right, bottom), edges not included, that
// many pixels thick, clipped to the picture.
void FillFrame(uint8_t* out, size_t stride, size_t bpp, int side, int left, int top, int right, int bottom,
               int thickness, const Pixel& pixel) {
    auto fill = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, side), y1 = std::min(y1, side);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                std::memcpy(out + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp, pixel.data(), bpp);
    };
    fill(left, top, right, top + thickness);
    fill(left, bottom - thickness, right, bottom);
    fill(left, top + thickness, left + thickness, bottom - thickness);
    fill(right - thickness, top + thickness, right, bottom - thickness);
}

void DrawFocusMark(const TilePosition& tile, int n, PixelFormat format, uint8_t* out, size_t stride) {
    const size_t bpp = static_cast<size_t>(BytesPerPixel(format));
    const int side = kMapSide * n;
    const int ring = std::max(1, n / 2);
    // One tile clear of the tile, so that the tile itself stays in view.
    const int left = tile.column * n - n, top = tile.row * n - n;
    const int right = (tile.column + 1) * n + n, bottom = (tile.row + 1) * n + n;
    FillFrame(out, stride, bpp, side, left - ring, top - ring, right + ring, bottom + ring, ring,
              PixelOf(kFocusMarkInner, format));
    FillFrame(out, stride, bpp, side, left - 2 * ring, top - 2 * ring, right + 2 * ring, bottom + 2 * ring, ring,
              PixelOf(kFocusMarkOuter, format));
}

} // namespace

MapImage DrawParkMap(const ParkMap& map, const MapView& view, int pixelsPerTile, PixelFormat format) {
    if (pixelsPerTile < kMinPixelsPerTile || pixelsPerTile > kMaxPixelsPerTile)
        throw std::invalid_argument("pixels per tile out of range");
    MapImage image;
    image.width = image.height = kMapSide * pixelsPerTile;
    image.format = format;
    const size_t stride = static_cast<size_t>(image.width) * static_cast<size_t>(BytesPerPixel(format));
    image.pixels.resize(stride * static_cast<size_t>(image.height));
    DrawParkMap(map, view, pixelsPerTile, format, image.pixels.data(), stride);
    return image;
}

void DrawParkMap(const ParkMap& map, const MapView& view, int pixelsPerTile, PixelFormat format, uint8_t* out,
                 size_t stride) {
    if (pixelsPerTile < kMinPixelsPerTile || pixelsPerTile > kMaxPixelsPerTile)
        throw std::invalid_argument("pixels per tile out of range");
    const SceneryOptions applied = view.after ? view.chosen : SceneryOptions{};
    // Colour and mark are worked out once for each combination of kinds.
    std::array<Pixel, kTileHoldsCombinations> fill;
    std::array<bool, kTileHoldsCombinations> marked;
    for (int m = 0; m < kTileHoldsCombinations; ++m) {
        fill[size_t(m)] = PixelOf(TileColour(ClassOfHolds(uint16_t(m), applied)), format);
        marked[size_t(m)] = view.marks && HoldsChange(uint16_t(m), view.chosen);
    }
    const Pixel mark = PixelOf(kMarkColour, format);

    const int n = pixelsPerTile;
    const size_t bpp = static_cast<size_t>(BytesPerPixel(format));
    const size_t lineBytes = static_cast<size_t>(kMapSide * n) * bpp;
    // Lines of a tile that cross its outline, and lines that only pass its
    // sides; at 1 or 2 pixels the outline is the whole square.
    const int border = n <= 2 ? n : std::max(1, n / 4);
    auto put = [bpp](uint8_t*& at, const Pixel& p, int count) {
        for (int i = 0; i < count; ++i, at += bpp)
            std::memcpy(at, p.data(), bpp);
    };
    for (int row = 0; row < kMapSide; ++row) {
        uint8_t* top = out + static_cast<size_t>(row * n) * stride;
        uint8_t* at = top;
        for (int column = 0; column < kMapSide; ++column) {
            const uint16_t h = map.Holds(row, column);
            put(at, marked[h] ? mark : fill[h], n);
        }
        uint8_t* middle = nullptr;
        if (border < n - border) {
            middle = top + static_cast<size_t>(border) * stride;
            at = middle;
            for (int column = 0; column < kMapSide; ++column) {
                const uint16_t h = map.Holds(row, column);
                if (marked[h]) {
                    put(at, mark, border);
                    put(at, fill[h], n - 2 * border);
                    put(at, mark, border);
                } else {
                    put(at, fill[h], n);
                }
            }
        }
        for (int y = 1; y < n; ++y) {
            uint8_t* line = top + static_cast<size_t>(y) * stride;
            const bool side = y >= border && y < n - border;
            if (side && line != middle)
                std::memcpy(line, middle, lineBytes);
            else if (!side)
                std::memcpy(line, top, lineBytes);
        }
    }
    if (view.focus && view.focus->row >= 0 && view.focus->row < kMapSide && view.focus->column >= 0 &&
        view.focus->column < kMapSide)
        DrawFocusMark(*view.focus, n, format, out, stride);
}

int MapPixelsPerTile(int dpi) {
    // Rounded up: never smaller on the screen than 256 pixels at 96 dpi.
    const long long pixels = (2LL * std::max(dpi, 96) + 95) / 96;
    return static_cast<int>(std::min<long long>(pixels, kMaxPixelsPerTile));
}

std::optional<TilePosition> TileAtPixel(int x, int y, int pixelsPerTile) {
    if (pixelsPerTile < 1 || x < 0 || y < 0 || x / pixelsPerTile >= kMapSide || y / pixelsPerTile >= kMapSide)
        return std::nullopt;
    return TilePosition{y / pixelsPerTile, x / pixelsPerTile};
}

std::string MapCountsLine(const ParkMap& map, const SceneryOptions& chosen) {
    const SceneryReport r = map.Counts(chosen);
    std::vector<std::string> parts;
    if (r.Roads)
        parts.push_back(Plural(r.Roads, "path tile becomes a road", "path tiles become roads"));
    if (r.Sphinxes)
        parts.push_back(Plural(r.Sphinxes, "Sphinx becomes a house", "Sphinxes become houses"));
    if (r.MineShafts)
        parts.push_back(Plural(r.MineShafts, "mine shaft becomes a house", "mine shafts become houses"));
    if (r.Repairs)
        parts.push_back(Plural(r.Repairs, "vandalized object repaired", "vandalized objects repaired"));
    if (parts.empty())
        return "Nothing to convert";
    std::string line;
    for (const auto& p : parts)
        line += (line.empty() ? "" : ", ") + p;
    return line;
}

std::string TileText(const ParkMap& map, int row, int column, const SceneryOptions& chosen) {
    const uint16_t h = map.Holds(row, column);
    std::vector<std::string> subjects;
    if (h & kHoldsSphinx)
        subjects.push_back(std::string("Sphinx: ") + (chosen.SphinxToHouse ? "becomes a house" : "could become a house"));
    if (h & kHoldsMineShaft)
        subjects.push_back(std::string("mine shaft: ") +
                           (chosen.MineShaftToHouse ? "becomes a house" : "could become a house"));
    if (h & kAnyPath) {
        std::string changes;
        if (h & kAnyRoad)
            changes = chosen.MakeRoads ? "becomes a road" : "could become a road";
        if (h & kAnyVandalized)
            changes += std::string(changes.empty() ? "" : " and ") +
                       (chosen.RepairVandalism ? "is repaired" : "could be repaired");
        subjects.push_back(std::string(h & kAnyVandalized ? "vandalized path" : "path") + ": " +
                           (changes.empty() ? "nothing to convert" : changes));
    }
    if (subjects.empty())
        return "nothing to convert";
    std::string text;
    for (const auto& s : subjects)
        text += (text.empty() ? "" : "; ") + s;
    return text;
}

std::string TileLine(const ParkMap& map, int row, int column, const SceneryOptions& chosen) {
    return "Row " + std::to_string(row) + ", column " + std::to_string(column) + " \xE2\x80\x94 " /* — */ +
           TileText(map, row, column, chosen);
}

void MapLines::SetMap(const ParkMap* map, std::string notice) {
    map_ = map;
    notice_ = std::move(notice);
    pointed_.reset();
    mark_ = kMarkStart;
    byKeys_ = false;
}

void MapLines::SetChosen(const SceneryOptions& chosen) { chosen_ = chosen; }

namespace {
bool Same(const std::optional<TilePosition>& a, const std::optional<TilePosition>& b) {
    return a.has_value() == b.has_value() && (!a || (a->row == b->row && a->column == b->column));
}
} // namespace

bool MapLines::PointAt(std::optional<TilePosition> tile) {
    if (!map_)
        tile.reset();
    if (Same(tile, pointed_))
        return false;
    const std::string before = Line();
    pointed_ = tile;
    if (tile)
        byKeys_ = false;
    return Line() != before;
}

bool MapLines::Focus(bool focused) {
    if (focused == focused_)
        return false;
    const std::string before = Line();
    const auto markBefore = Mark();
    focused_ = focused;
    byKeys_ = false;
    return Line() != before || !Same(Mark(), markBefore);
}

bool MapLines::MoveMark(int rows, int columns) {
    if (!map_)
        return false;
    const std::string before = Line();
    const auto markBefore = Mark();
    mark_.row = std::clamp(mark_.row + rows, 0, kMapSide - 1);
    mark_.column = std::clamp(mark_.column + columns, 0, kMapSide - 1);
    byKeys_ = true;
    return Line() != before || !Same(Mark(), markBefore);
}

std::optional<TilePosition> MapLines::Mark() const {
    if (!map_ || !focused_)
        return std::nullopt;
    return mark_;
}

std::string MapLines::Line() const {
    if (!map_)
        return {};
    const auto mark = Mark();
    std::optional<TilePosition> shown = byKeys_ && mark ? mark : pointed_ ? pointed_ : mark;
    if (shown)
        return TileLine(*map_, shown->row, shown->column, chosen_);
    return MapCountsLine(*map_, chosen_);
}

std::string MapLines::Description() const {
    if (!map_)
        return notice_;
    return Mark() ? Line() : MapCountsLine(*map_, chosen_);
}

std::string MapLines::NoticeUnder() const { return map_ ? notice_ : std::string(); }

std::string MapNotice(const FileFacts* facts) {
    if (!facts)
        return "No park map to show: this file is not a saved game.";
    switch (facts->kind) {
    case FileKind::NotASavedGame:
        return "No park map to show: this file is not a saved game (" + facts->reason + ").";
    case FileKind::Damaged:
        return "This saved game is damaged: " + facts->reason + ".";
    case FileKind::Sound:
        break;
    }
    return {};
}

} // namespace qmv
