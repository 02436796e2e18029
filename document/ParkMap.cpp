#include "document/ParkMap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "description/Conversions.h"
#include "document/Inspect.h"
#include "document/Words.h"
#include "platform/Language.h"

namespace qmv {

namespace {

constexpr auto kConversionIndices = std::make_index_sequence<kConversionCount>{};

// A conversion of paths: said with the tile's paths, and drawn over them.
constexpr bool OnPaths(const ElementRule& rule) {
    return (rule.mask & kKindBits) == kKindBits && (rule.value & kKindBits) == kKindPath;
}

struct LegendRow {
    // The name in English, as marked.
    TileLegendEntry entry;
    int conversion; // its index in Conversions; -1 for the two grounds
};

const std::vector<LegendRow>& Legend() {
    static const std::vector<LegendRow> legend = [] {
        std::vector<LegendRow> rows;
        for (size_t i = 0; i < Conversions.size(); ++i)
            rows.push_back({{Conversions[i].rgb, Conversions[i].legend_}, int(i)});
        std::stable_sort(rows.begin(), rows.end(), [](const LegendRow& a, const LegendRow& b) {
            return Conversions[size_t(a.conversion)].mapPriority > Conversions[size_t(b.conversion)].mapPriority;
        });
        rows.push_back({{PathGround.rgb, PathGround.legend_}, -1});
        rows.push_back({{OtherGround.rgb, OtherGround.legend_}, -1});
        return rows;
    }();
    return legend;
}

TileClass PathClass() { return Legend().size() - 2; }
TileClass OtherClass() { return Legend().size() - 1; }

} // namespace

// TRANSLATORS: the meaning of the white outline in the map's key.
const char* MarkLegend() { return Tr("outline of a tile the chosen conversions change"); }

// TRANSLATORS: the map's name for screen readers.
const char* ParkMapName() { return Tr("Park map"); }

const std::vector<TileLegendEntry>& TileLegend() {
    return PerLanguage<std::vector<TileLegendEntry>>([] {
        std::vector<TileLegendEntry> entries;
        for (const LegendRow& row : Legend())
            entries.push_back({row.entry.rgb, Tr(row.entry.name)});
        return entries;
    });
}

unsigned TileColour(TileClass cls) { return cls < Legend().size() ? Legend()[cls].entry.rgb : 0; }

TileClass ClassOfConversion(bool SceneryOptions::*option) {
    for (TileClass k = 0; k < Legend().size(); ++k)
        if (Legend()[k].conversion >= 0 && Conversions[size_t(Legend()[k].conversion)].Option() == option)
            return k;
    return OtherClass();
}

namespace {

// The kind bits of one element, and the counts, worked out without a
// branch: the kinds come in no order a branch predictor could learn.
template <size_t... I>
inline uint16_t HoldsOf(const uint8_t* e, size_t* counts, size_t* again, std::index_sequence<I...>) {
    const uint64_t v = LoadElement(e);
    unsigned holds = unsigned((v & kKindBits) == kKindPath) * kHoldsPath;
    (
        [&] {
            constexpr ElementRule rule = kSceneryConversions[I].rule;
            const unsigned meets = rule.Applies(v);
            const unsigned meetsAgain = meets & unsigned(rule.Applies(rule.Changed(v)));
            counts[I] += meets;
            again[I] += meetsAgain;
            holds |= meets * HoldsConversion(I) | meetsAgain * HoldsAgain(I);
        }(),
        ...);
    return uint16_t(holds);
}

uint16_t Bits(const SceneryOptions& options, uint16_t (*bit)(size_t)) {
    uint16_t bits = 0;
    for (size_t i = 0; i < kConversionCount; ++i)
        if (options.*kSceneryConversions[i].option)
            bits = uint16_t(bits | bit(i));
    return bits;
}

// What a conversion leaves no longer meets its rule, unless it met it
// again; and no conversion changes whether another applies.
TileClass ClassOfHolds(uint16_t holds, const SceneryOptions& applied) {
    const std::vector<LegendRow>& legend = Legend();
    for (TileClass k = 0; k < legend.size(); ++k) {
        const int i = legend[k].conversion;
        if (i < 0)
            break;
        if ((holds & HoldsConversion(size_t(i))) &&
            (!Conversions[size_t(i)].Chosen(applied) || (holds & HoldsAgain(size_t(i)))))
            return k;
    }
    return (holds & kHoldsPath) ? PathClass() : OtherClass();
}

bool HoldsChange(uint16_t holds, const SceneryOptions& chosen) { return (holds & Bits(chosen, HoldsConversion)) != 0; }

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
    size_t counts[kConversionCount] = {};
    // The walk of WalkMap, with the end of a tile added in rather than
    // branched on: tiles of one to four elements at random would miss
    // nearly every other time.
    size_t pos = kMapStart;
    size_t tile = 0;
    while (tile < size_t(kMapTiles)) {
        if (size < kElementSize || pos > size - kElementSize)
            return std::nullopt;
        const uint8_t* e = data + pos;
        holds[tile] = uint16_t(holds[tile] | HoldsOf(e, counts, map.again_.data(), kConversionIndices));
        tile += IsLastOfTile(e);
        pos += kElementSize;
    }
    map.survey_.MapComplete = true;
    map.survey_.MapEnd = pos;
    for (size_t i = 0; i < kConversionCount; ++i)
        map.survey_.*kSceneryConversions[i].count = counts[i];
    return map;
}

ParkMap ParkMap::Converted(const SceneryOptions& applied) const {
    // An applied conversion leaves its rule met where it was met again.
    const uint16_t meets = Bits(applied, HoldsConversion), again = Bits(applied, HoldsAgain);
    ParkMap map = *this;
    for (uint16_t& h : map.holds_)
        h = uint16_t((h & ~(meets | again)) | ((h & again) >> kConversionCount));
    for (size_t i = 0; i < kConversionCount; ++i)
        if (applied.*kSceneryConversions[i].option) {
            map.survey_.*kSceneryConversions[i].count = map.again_[i];
            map.again_[i] = 0;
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
    for (const SceneryConversion& c : kSceneryConversions)
        if (!(chosen.*c.option))
            r.*c.count = 0;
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

namespace {

std::string TileSubjectText(const char* subject, const std::string& change) {
    // TRANSLATORS: what a tile holds, and what a conversion does to it or
    // could: "Sphinx: becomes a house".
    return Format(Tr("%1$s: %2$s"), subject, change);
}

// TRANSLATORS: what the map says of a tile no conversion changes.
std::string NothingOnTile() { return Tr("nothing to convert"); }

std::string CountsLine(const SceneryReport& r) {
    std::string line;
    for (const Conversion& c : Conversions)
        if (const size_t n = r.*c.Count())
            line = line.empty() ? c.willConvert(n) : ListPair(line, c.willConvert(n));
    // TRANSLATORS: the map's line of counts when nothing would change.
    return line.empty() ? Tr("Nothing to convert") : line;
}

} // namespace

std::string MapCountsLine(const ParkMap& map, const SceneryOptions& chosen) { return CountsLine(map.Counts(chosen)); }

std::string LongestCountsLine() {
    SceneryReport r;
    for (const SceneryConversion& c : kSceneryConversions)
        r.*c.count = 888888;
    return CountsLine(r);
}

std::string TileText(const ParkMap& map, int row, int column, const SceneryOptions& chosen) {
    const uint16_t h = map.Holds(row, column);
    std::vector<std::string> subjects;
    for (const LegendRow& row : Legend()) {
        if (row.conversion < 0)
            break;
        const Conversion& c = Conversions[size_t(row.conversion)];
        if (!OnPaths(c.Rule()) && (h & HoldsConversion(size_t(row.conversion))))
            subjects.push_back(TileSubjectText(c.TileSubject(), c.Chosen(chosen) ? c.TileWill() : c.TileCould()));
    }
    if (h & kHoldsPath) {
        // Named by the conversion of the highest priority that renames them.
        const char* name = PathGround.TileSubject();
        for (const LegendRow& row : Legend())
            if (row.conversion >= 0 && (h & HoldsConversion(size_t(row.conversion))) &&
                OnPaths(Conversions[size_t(row.conversion)].Rule()) &&
                Conversions[size_t(row.conversion)].TileSubject()) {
                name = Conversions[size_t(row.conversion)].TileSubject();
                break;
            }
        std::string changes;
        for (size_t i = 0; i < Conversions.size(); ++i)
            if (OnPaths(Conversions[i].Rule()) && (h & HoldsConversion(i))) {
                const char* change =
                    Conversions[i].Chosen(chosen) ? Conversions[i].TileWill() : Conversions[i].TileCould();
                changes = changes.empty() ? change : ListLastPair(changes, change);
            }
        subjects.push_back(TileSubjectText(name, changes.empty() ? NothingOnTile() : changes));
    }
    if (subjects.empty())
        return NothingOnTile();
    std::string text;
    for (const auto& s : subjects)
        // TRANSLATORS: what the map says of two things on one tile ("Sphinx:
        // becomes a house; path: could become a road").
        text = text.empty() ? s : Format(Tr("%1$s; %2$s"), text, s);
    return text;
}

std::string TileLine(const ParkMap& map, int row, int column, const SceneryOptions& chosen) {
    // TRANSLATORS: the map's line for the tile pointed at: %1$s and %2$s are
    // its row and column, %3$s what it holds ("Sphinx: becomes a house").
    return Format(Tr("Row %1$s, column %2$s \u2014 %3$s"), row, column, TileText(map, row, column, chosen));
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
        return Tr("No park map to show: this file is not a saved game.");
    switch (facts->kind) {
    case FileKind::NotASavedGame:
        // TRANSLATORS: said under the map; %s is what is wrong with the file.
        return Format(Tr("No park map to show: this file is not a saved game (%s)."), facts->reason);
    case FileKind::Damaged:
        // TRANSLATORS: said under the map; %s is the damage.
        return Format(Tr("This saved game is damaged: %s."), facts->reason);
    case FileKind::Sound:
        break;
    }
    return {};
}

} // namespace qmv
