/*
 * Tests the park map model, its pictures and its lines of text against what the scenery
 * conversions do. Fixture builds a park whose named tiles each hold one kind of thing or a meeting
 * of kinds, decoded once into FixtureData and FixtureMap; PixelAt and SquareOf read colours back
 * out of a MapImage in any pixel format. The tests compare ParkMap's counts, Changes, ClassOf and
 * Converted maps with SurveyScenery and ConvertScenery on real data, then check drawn colours,
 * outlines and the keyboard's frame pixel by pixel. They also turn screen DPI and pixels into
 * tiles and follow MapLines, the count line and tile texts through pointer, key and box changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "platform/MemoryStream.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using testkit::PathElement;
using testkit::PlainElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

// Colours written as 0xRRGGBB, the form PixelAt returns whatever the pixel format.
constexpr unsigned kGround = 0x34503A, kPath = 0xB4B4B4, kRoad = 0x3070FF, kVandalized = 0xFF2020,
                   kMine = 0xFF40FF, kSphinxColour = 0xFFD000, kWhite = 0xFFFFFF;

// No conversion chosen.
constexpr SceneryOptions kNone{};
constexpr SceneryOptions kRoads{true, false, false, false};
constexpr SceneryOptions kSphinxOnly{false, true, false, false};
constexpr SceneryOptions kMineOnly{false, false, true, false};
constexpr SceneryOptions kRepair{false, false, false, true};
constexpr SceneryOptions kAll{true, true, true, true};

// Bits 0 to 3 fill the four options in brace order, so the values 0 to 15 cover every choice; 9,
// for example, turns on the first and last.
SceneryOptions OptionsOf(int bits) { return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0}; }

// A four-letter tag for traces: the option's letter where it is on, "-" where it is off, so kAll
// gives "RSMV" and kRepair gives "---V".
std::string Named(const SceneryOptions& o) {
    std::string s;
    s += o.MakeRoads ? "R" : "-";
    s += o.SphinxToHouse ? "S" : "-";
    s += o.MineShaftToHouse ? "M" : "-";
    s += o.RepairVandalism ? "V" : "-";
    return s;
}

// One tile of each kind, and tiles where kinds meet.
struct Place {
    int row, column;
};
constexpr Place kRoadTile{0, 0}, kPathTile{0, 1}, kVandalizedTile{0, 2}, kVandalizedRoadTile{0, 3},
    kSphinxTile{1, 0}, kMineTile{1, 5}, kAlreadyRoad{127, 127}, kOtherTile{64, 3}, kSphinxAndRoad{5, 9},
    kMineAndVandalized{9, 5}, kPlainTile{0, 127}, kStillVandalized{3, 3};

// Tiles are numbered row by row, so {1, 5} is tile kMapSide + 5.
int At(Place p) { return p.row * kMapSide + p.column; }

// Element order within a tile differs on purpose: kSphinxTile has its path first, kMineTile its
// scenery first, and kRoadTile a plain element before its path, so the model cannot rely on where
// a kind sits.
SavedGameBuilder Fixture() {
    SavedGameBuilder park;
    park.Tile(At(kRoadTile)) = {PlainElement(), PathElement(0x10, 0x00, 0x30)};
    park.Tile(At(kPathTile)) = {PathElement(0x10, 0x00, 0x40)};
    park.Tile(At(kVandalizedTile)) = {PathElement(0x20, 0x0C, 0x30)};
    park.Tile(At(kVandalizedRoadTile)) = {PathElement(0x10, 0x2C, 0x3A)};
    park.Tile(At(kSphinxTile)) = {PathElement(0x10, 0x00, 0x20), SceneryElement(kSphinx)};
    park.Tile(At(kMineTile)) = {SceneryElement(kMineShaft), PathElement(0x20, 0x07, 0x00)};
    park.Tile(At(kAlreadyRoad)) = {PathElement(0x40, 0x00, 0x30)};
    park.Tile(At(kOtherTile)) = {SceneryElement(5), PlainElement(0x0C, 0x10, 0x0F, 0x30)};
    park.Tile(At(kSphinxAndRoad)) = {SceneryElement(kSphinx), PathElement(0x10, 0x01, 0xC0, 0x87)};
    park.Tile(At(kMineAndVandalized)) = {PathElement(0x10, 0xF8, 0x10), SceneryElement(kMineShaft, 0x9B)};
    // A low nibble of 15: one repair makes it 8, vandalized still.
    park.Tile(At(kStillVandalized)) = {PathElement(0x10, 0x4F, 0x90), PathElement(0x10, 0x00, 0x00)};
    return park;
}

const Bytes& FixtureData() {
    // Decoded once and shared, so every test reads the same bytes.
    static const Bytes data = Fixture().Decoded();
    return data;
}

ParkMap MapOf(const Bytes& data) {
    // FromDecoded gives nothing when the map is incomplete; throwing here makes a test that
    // expects a whole map fail at once.
    auto map = ParkMap::FromDecoded(data.data(), data.size());
    if (!map)
        throw std::runtime_error("no map");
    return *map;
}

const ParkMap& FixtureMap() {
    // Built once from the shared data and kept for the whole run.
    static const ParkMap map = MapOf(FixtureData());
    return map;
}

unsigned PixelAt(const MapImage& image, int x, int y) {
    const int bpp = BytesPerPixel(image.format);
    // Offset of pixel (x, y): (y × width + x) × bytes per pixel, with no padding between rows.
    const uint8_t* p = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * size_t(bpp);
    switch (image.format) {
    case PixelFormat::BGRA:
        // BGRA holds blue first, so its first three bytes are read in reverse.
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    case PixelFormat::RGBA:
    case PixelFormat::RGB:
        break;
    }
    // RGBA and RGB share this path: red, green and blue in bytes 0 to 2, with alpha ignored.
    return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
}

// The colour of every pixel of a tile's square, as a map: outline (the
// pixels within border of an edge) and inside.
struct Square {
    std::vector<unsigned> outline, inside;
};
// The tile's square starts at (column × n, row × n); with border 0 every pixel goes to inside. For
// n = 4 and border 1 that is 12 outline and 4 inside pixels.
Square SquareOf(const MapImage& image, Place p, int n, int border) {
    Square s;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool edge = x < border || y < border || x >= n - border || y >= n - border;
            (edge ? s.outline : s.inside).push_back(PixelAt(image, p.column * n + x, p.row * n + y));
        }
    return s;
}

// True for an empty list, so a check on a square with no inside pixels passes by itself.
bool All(const std::vector<unsigned>& colours, unsigned c) {
    for (unsigned x : colours)
        if (x != c)
            return false;
    return true;
}

// ------------------------------------------------------------- the model

TEST(ParkMap, EachTileTakesTheColourOfTheHighestKindItHolds) {
    struct Case {
        Place tile;
        unsigned colour;
    };
    // A tile shows the colour of its highest kind: a vandalized road tile shows vandalized, and a
    // Sphinx beside a path shows the Sphinx.
    const Case cases[] = {
        {kRoadTile, kRoad},           {kPathTile, kPath},          {kVandalizedTile, kVandalized},
        {kVandalizedRoadTile, kVandalized}, {kSphinxTile, kSphinxColour}, {kMineTile, kMine},
        {kAlreadyRoad, kPath},        {kOtherTile, kGround},        {kSphinxAndRoad, kSphinxColour},
        {kMineAndVandalized, kMine},  {kPlainTile, kGround},       {{127, 0}, kGround},
        {kStillVandalized, kVandalized},
    };
    for (const PixelFormat format : {PixelFormat::RGBA, PixelFormat::BGRA, PixelFormat::RGB})
        for (const int n : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << ", " << n << " pixels per tile");
            const MapImage image = DrawParkMap(FixtureMap(), MapView{}, n, format);
            // The picture is 128 tiles a side, each n pixels square.
            ASSERT_EQ(image.width, 128 * n);
            ASSERT_EQ(image.height, 128 * n);
            ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height) * size_t(BytesPerPixel(format)));
            // RGB has no alpha; for the four-byte formats every fourth byte must be fully opaque.
            if (format != PixelFormat::RGB) {
                for (size_t i = 3; i < image.pixels.size(); i += 4)
                    ASSERT_EQ(image.pixels[i], 255) << "alpha of pixel " << i / 4;
            }
            for (const Case& c : cases) {
                // Border 0 puts the whole square in inside, so every pixel of the tile is checked.
                const Square s = SquareOf(image, c.tile, n, 0);
                EXPECT_TRUE(All(s.inside, c.colour)) << c.tile.row << "," << c.tile.column;
            }
        }
}

TEST(ParkMap, SurveyAndCountsAgreeWithTheConversionsOwnCount) {
    std::vector<Bytes> parks = {FixtureData()};
    // Three generated parks beside the fixture give far more tiles than the fixture alone.
    for (uint32_t seed : {1u, 2u, 3u})
        parks.push_back(testkit::RealisticPark(200 * 1024, seed).Decoded());
    for (const Bytes& data : parks) {
        const ParkMap map = MapOf(data);
        const SceneryReport survey = SurveyScenery(data.data(), data.size(), kAll);
        EXPECT_TRUE(map.Survey().MapComplete);
        // The model's map end must agree with the one SurveyScenery finds.
        EXPECT_EQ(map.Survey().MapEnd, survey.MapEnd);
        // All 16 choices of options, each compared count by count with the conversion's own
        // survey.
        for (int bits = 0; bits < 16; ++bits) {
            const SceneryOptions o = OptionsOf(bits);
            SCOPED_TRACE(Named(o));
            const SceneryReport want = SurveyScenery(data.data(), data.size(), o);
            const SceneryReport got = map.Counts(o);
            EXPECT_EQ(got.Roads, want.Roads);
            EXPECT_EQ(got.Sphinxes, want.Sphinxes);
            EXPECT_EQ(got.MineShafts, want.MineShafts);
            EXPECT_EQ(got.Repairs, want.Repairs);
        }
    }
}

// What the map says of each tile, for every choice of conversions, against
// what converting the data really does: a tile is marked exactly when a
// byte of it changes, and the map after is the map of the converted data.
TEST(ParkMap, MarksAndTheMapAfterFollowWhatConvertingReallyDoes) {
    std::vector<Bytes> parks = {FixtureData(), testkit::RealisticPark(150 * 1024, 7).Decoded()};
    for (const Bytes& data : parks) {
        const ParkMap map = MapOf(data);
        // Where each tile's elements are.
        std::vector<size_t> tileStart(kMapTiles + 1);
        // Records the offset of a tile's first element when the walk reaches a new tile; last
        // starts at -1 so tile 0 is recorded too.
        const size_t end = WalkMap(data.data(), data.size(), [&, last = -1](int tile, const uint8_t* e) mutable {
            if (tile != last)
                tileStart[size_t(tile)] = size_t(e - data.data());
            last = tile;
        });
        tileStart[kMapTiles] = end;
        for (int bits = 0; bits < 16; ++bits) {
            const SceneryOptions o = OptionsOf(bits);
            SCOPED_TRACE(Named(o));
            MemoryStream work;
            work.Assign(data.data(), data.size());
            // Converts a copy held in a stream, leaving data as it was for comparison.
            ConvertScenery(work, o);
            const Bytes converted(work.Data(), work.Data() + work.Size());
            const ParkMap after = MapOf(converted);
            // The same map without the converted data, for the next edit.
            const ParkMap made = map.Converted(o);
            EXPECT_EQ(made.Survey().Roads, after.Survey().Roads);
            EXPECT_EQ(made.Survey().Sphinxes, after.Survey().Sphinxes);
            EXPECT_EQ(made.Survey().MineShafts, after.Survey().MineShafts);
            EXPECT_EQ(made.Survey().Repairs, after.Survey().Repairs);
            EXPECT_EQ(made.Survey().MapEnd, after.Survey().MapEnd);
            // Twice over, as after two edits.
            const ParkMap twice = made.Converted(o);
            // Converts the already converted stream a second time.
            const ParkMap afterTwice = [&] {
                ConvertScenery(work, o);
                return MapOf(Bytes(work.Data(), work.Data() + work.Size()));
            }();
            EXPECT_EQ(twice.Survey().Repairs, afterTwice.Survey().Repairs);
            int wrong = 0;
            // Stops after five wrong tiles so that a broken model does not flood the output.
            for (int t = 0; t < kMapTiles && wrong < 5; ++t) {
                const int row = t / kMapSide, column = t % kMapSide;
                // The same offsets are used in the converted bytes, so this relies on conversion
                // leaving every element where it was.
                const bool changed = !std::equal(data.begin() + long(tileStart[size_t(t)]),
                                                 data.begin() + long(tileStart[size_t(t) + 1]),
                                                 converted.begin() + long(tileStart[size_t(t)]));
                // The model's forecast, with the options, must match what the converted data
                // really holds, read without them.
                if (map.Changes(row, column, o) != changed || map.ClassOf(row, column, o) != after.ClassOf(row, column) ||
                    made.Holds(row, column) != after.Holds(row, column) ||
                    twice.Holds(row, column) != afterTwice.Holds(row, column)) {
                    ADD_FAILURE() << "tile " << row << "," << column;
                    ++wrong;
                }
            }
            // The map after the chosen conversions, without marks, must be drawn exactly like a
            // plain drawing of the converted data.
            MapView view;
            view.chosen = o;
            view.after = true;
            view.marks = false;
            EXPECT_EQ(DrawParkMap(map, view, 2).pixels, DrawParkMap(after, MapView{}, 2).pixels);
        }
    }
}

TEST(ParkMap, AMapCutShortHasNoModel) {
    const Bytes& data = FixtureData();
    const size_t end = FixtureMap().Survey().MapEnd;
    const SavedGameBuilder park = Fixture();
    struct Case {
        const char* what;
        size_t size;
    };
    // Each size cuts the data somewhere short of the map's end, from nothing at all to partway
    // through a tile's elements.
    const Case cases[] = {
        {"empty", 0},
        {"the bytes before the map only", 16},
        {"less than one element", 23},
        {"inside the last element", end - 3},
        {"just before the last element", end - 8},
        {"inside a tile, before its last element", park.ElementOffset(At(kSphinxTile), 1)},
    };
    for (const Case& c : cases) {
        const Bytes cut(data.begin(), data.begin() + long(c.size));
        EXPECT_FALSE(ParkMap::FromDecoded(cut.data(), cut.size())) << c.what;
    }
    // Exactly the map and nothing after it is enough.
    EXPECT_TRUE(ParkMap::FromDecoded(data.data(), end));
}

// The model comes out of the diagnosis, from the one decode it makes.
TEST(ParkMap, InspectGivesTheMapOfEveryFileWithAWholeMap) {
    const Bytes coded = Fixture().Encoded("park.SV4");
    FileFacts f = Inspect(coded.data(), coded.size(), "park.SV4");
    ASSERT_EQ(f.kind, FileKind::Sound);
    ASSERT_TRUE(f.map);
    // MapView's braces here are the chosen options, the map after (off) and the marks (on), as the
    // named fields elsewhere set them.
    EXPECT_EQ(DrawParkMap(*f.map, MapView{kAll, false, true}, 3).pixels,
              DrawParkMap(FixtureMap(), MapView{kAll, false, true}, 3).pixels);
    // A sound file needs no notice under its map.
    EXPECT_EQ(MapNotice(&f), "");

    // Damaged: its map shows, with a line saying so.
    Bytes damaged = coded;
    damaged.back() ^= 0x01;
    f = Inspect(damaged.data(), damaged.size(), "park.SV4");
    ASSERT_EQ(f.kind, FileKind::Damaged);
    EXPECT_TRUE(f.map);
    // A damaged file keeps its map, and the notice quotes Inspect's own reason.
    EXPECT_EQ(MapNotice(&f), "This saved game is damaged: " + f.reason + ".");

    // Not a saved game, or its map cut short: no map, and words instead.
    const std::string text = "Forest: 1200 guests, rating 870.\r\n";
    const Bytes notes(text.begin(), text.end());
    const Bytes cut(coded.begin(), coded.begin() + long(coded.size() / 2));
    // Text, a cut file and an empty file all give no map and a notice that quotes the reason.
    for (const Bytes& file : {notes, cut, Bytes{}}) {
        f = Inspect(file.data(), file.size(), "park.SV4");
        ASSERT_EQ(f.kind, FileKind::NotASavedGame);
        EXPECT_FALSE(f.map);
        EXPECT_EQ(MapNotice(&f), "No park map to show: this file is not a saved game (" + f.reason + ").");
    }
    // Without facts at all, the notice has no reason in brackets.
    EXPECT_EQ(MapNotice(nullptr), "No park map to show: this file is not a saved game.");
}

// --------------------------------------------------------------- marks

TEST(ParkMap, MarksOutlineOnlyTheTilesTheChosenConversionsChange) {
    struct Case {
        SceneryOptions chosen;
        std::vector<Place> marked;
    };
    // Each choice lists exactly the tiles whose bytes it changes; a tile changed by two
    // conversions appears under each of them.
    const Case cases[] = {
        {kNone, {}},
        {kRoads, {kRoadTile, kVandalizedRoadTile, kSphinxAndRoad, kStillVandalized}},
        {kSphinxOnly, {kSphinxTile, kSphinxAndRoad}},
        {kMineOnly, {kMineTile, kMineAndVandalized}},
        {kRepair, {kVandalizedTile, kVandalizedRoadTile, kMineAndVandalized, kStillVandalized}},
        {kAll,
         {kRoadTile, kVandalizedTile, kVandalizedRoadTile, kSphinxTile, kMineTile, kSphinxAndRoad,
          kMineAndVandalized, kStillVandalized}},
    };
    const Place every[] = {kRoadTile,  kPathTile,      kVandalizedTile,    kVandalizedRoadTile,
                           kSphinxTile, kMineTile,     kAlreadyRoad,       kOtherTile,
                           kSphinxAndRoad, kMineAndVandalized, kPlainTile, kStillVandalized};
    // Pixels per tile and the width of the outline.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 1}, {4, 1}, {8, 2}, {13, 3}};
    for (const Case& c : cases)
        for (const auto& [n, border] : sizes) {
            SCOPED_TRACE(::testing::Message() << Named(c.chosen) << ", " << n << " pixels per tile");
            const MapImage plain = DrawParkMap(FixtureMap(), MapView{}, n);
            const MapImage marked = DrawParkMap(FixtureMap(), MapView{c.chosen, false, true}, n);
            for (const Place p : every) {
                // Whether this tile is one the case expects to be marked.
                const bool isMarked = std::find_if(c.marked.begin(), c.marked.end(), [&](Place m) {
                                          return m.row == p.row && m.column == p.column;
                                      }) != c.marked.end();
                const Square before = SquareOf(plain, p, n, border);
                const Square s = SquareOf(marked, p, n, border);
                // Marking never touches a tile's inside, only its outline.
                EXPECT_EQ(s.inside, before.inside) << p.row << "," << p.column;
                if (isMarked)
                    EXPECT_TRUE(All(s.outline, kWhite)) << p.row << "," << p.column;
                else
                    EXPECT_EQ(s.outline, before.outline) << p.row << "," << p.column;
            }
            // Nothing else on the map changes.
            size_t differing = 0;
            // Steps four bytes at a time and ignores the fourth, counting pixels whose colour
            // differs in the default four-byte format.
            for (size_t i = 0; i < plain.pixels.size(); i += 4)
                differing += plain.pixels[i] != marked.pixels[i] || plain.pixels[i + 1] != marked.pixels[i + 1] ||
                             plain.pixels[i + 2] != marked.pixels[i + 2];
            // Each marked tile changes its outline pixels only: n² minus the inside. For n = 13
            // and border 3 that is 169 − 49 = 120; for n = 1, the single pixel.
            const int inside = std::max(0, n - 2 * border);
            EXPECT_EQ(differing, c.marked.size() * size_t(n * n - inside * inside));
        }
    // Without marks, the chosen conversions change nothing in the picture
    // as the file is.
    EXPECT_EQ(DrawParkMap(FixtureMap(), MapView{kAll, false, false}, 4).pixels,
              DrawParkMap(FixtureMap(), MapView{}, 4).pixels);
}

TEST(ParkMap, TheMapAfterShowsWhatEachConversionLeaves) {
    struct Case {
        SceneryOptions chosen;
        Place tile;
        unsigned colour;
    };
    const Case cases[] = {
        {kRoads, kRoadTile, kPath},
        {kRoads, kVandalizedRoadTile, kVandalized}, // the repair was not chosen
        {kRepair, kVandalizedRoadTile, kRoad},      // nor the roads
        {kAll, kVandalizedRoadTile, kPath},
        {kSphinxOnly, kSphinxTile, kPath}, // a house beside a path
        {kSphinxOnly, kSphinxAndRoad, kRoad},
        {kAll, kSphinxAndRoad, kPath},
        {kMineOnly, kMineTile, kPath},
        {kMineOnly, kMineAndVandalized, kVandalized},
        {kRepair, kMineAndVandalized, kMine},
        {kAll, kMineAndVandalized, kPath},
        {kRoads, kSphinxTile, kSphinxColour},
        {kAll, kAlreadyRoad, kPath},
        {kAll, kOtherTile, kGround},
        {kRepair, kStillVandalized, kVandalized},
        {kAll, kStillVandalized, kVandalized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << Named(c.chosen) << " " << c.tile.row << "," << c.tile.column);
        // With n = 4 and border 1 the inside is the middle 2 by 2 pixels, clear of any mark.
        const MapImage after = DrawParkMap(FixtureMap(), MapView{c.chosen, true, true}, 4);
        EXPECT_TRUE(All(SquareOf(after, c.tile, 4, 1).inside, c.colour));
    }
    // The map after nothing is the map as the file is.
    EXPECT_EQ(DrawParkMap(FixtureMap(), MapView{kNone, true, true}, 3).pixels,
              DrawParkMap(FixtureMap(), MapView{}, 3).pixels);
}

TEST(ParkMap, DrawsIntoTheCallersMemoryAndNothingBeside) {
    const int n = 3;
    // Each row of 128 × n BGRA pixels is four bytes a pixel; the stride adds 12 bytes of padding
    // that must stay untouched.
    const size_t row = 128 * n * 4, stride = row + 12;
    std::vector<uint8_t> bitmap(stride * 128 * n, 0xEE);
    const MapView view{kAll, false, true};
    // Draws straight into the caller's bitmap at the given stride; its rows must match a drawing
    // into a fresh image.
    DrawParkMap(FixtureMap(), view, n, PixelFormat::BGRA, bitmap.data(), stride);
    const MapImage image = DrawParkMap(FixtureMap(), view, n, PixelFormat::BGRA);
    for (int y = 0; y < 128 * n; ++y) {
        const uint8_t* line = bitmap.data() + size_t(y) * stride;
        ASSERT_TRUE(std::equal(line, line + row, image.pixels.data() + size_t(y) * row)) << y;
        ASSERT_TRUE(std::all_of(line + row, line + stride, [](uint8_t b) { return b == 0xEE; })) << y;
    }
    // Tile sizes below 1 or above 32 are refused; 32 is also the largest MapPixelsPerTile gives.
    for (const int bad : {0, -1, 33})
        EXPECT_THROW(DrawParkMap(FixtureMap(), view, bad), std::invalid_argument) << bad;
}

// The keyboard's mark frames its tile one tile clear of it, white inside
// black, at every tile size and also where the frame leaves the picture;
// nothing else of the map changes.
TEST(ParkMap, TheKeyboardsMarkFramesItsTileAndNothingElse) {
    struct Case {
        int n;
        TilePosition tile;
    };
    // Tiles at a corner, (0, 0) and (127, 127), put part of the frame off the picture.
    for (const Case c : {Case{2, {64, 63}}, Case{3, {9, 5}}, Case{8, {0, 0}}, Case{1, {127, 127}}}) {
        const MapImage plain = DrawParkMap(FixtureMap(), MapView{kAll, false, true}, c.n, PixelFormat::RGB);
        const MapImage marked = DrawParkMap(FixtureMap(), MapView{kAll, false, true, c.tile}, c.n, PixelFormat::RGB);
        // The width of each ring of the frame, at least one pixel: 1 for n = 3, 4 for n = 8.
        const int ring = std::max(1, c.n / 2);
        // The clear square runs from the tile before to the tile after in each direction, three
        // tiles wide, with right and bottom exclusive.
        const int left = (c.tile.column - 1) * c.n, top = (c.tile.row - 1) * c.n;
        const int right = (c.tile.column + 2) * c.n, bottom = (c.tile.row + 2) * c.n;
        for (int y = 0; y < 128 * c.n; ++y)
            for (int x = 0; x < 128 * c.n; ++x) {
                // How far outside the clear square around the tile, in rings.
                const int outside = std::max({left - x, top - y, x - (right - 1), y - (bottom - 1)});
                // For n = 8 the ring is 4 pixels: distances 1 to 4 give ring 1, 5 to 8 give ring
                // 2, and anything further keeps the plain pixel.
                const int ringIndex = outside <= 0 ? 0 : (outside - 1) / ring + 1;
                const unsigned expected = ringIndex == 1   ? kFocusMarkInner
                                          : ringIndex == 2 ? kFocusMarkOuter
                                                           : PixelAt(plain, x, y);
                ASSERT_EQ(PixelAt(marked, x, y), expected) << "tile size " << c.n << " at " << x << "," << y;
            }
    }
}

// The keys move the mark a tile at a time from the middle of the map and
// stop at its edges; the line follows whichever moved last, the pointer or
// the keys, and screen readers hear it while the map has the focus.
TEST(ParkMap, TheLinesFollowTheKeyboardsMarkWhileTheMapHasTheFocus) {
    const ParkMap& map = FixtureMap();
    MapLines lines;
    lines.SetMap(&map, "");
    lines.SetChosen(kAll);
    auto at = [](int row, int column) { return std::optional<TilePosition>(TilePosition{row, column}); };
    auto same = [](std::optional<TilePosition> a, std::optional<TilePosition> b) {
        return a.has_value() == b.has_value() && (!a || (a->row == b->row && a->column == b->column));
    };
    // No mark until the map takes the focus.
    EXPECT_FALSE(lines.Mark());

    // Focus reports true only when the focus changes, so a second call with the same value gives
    // false.
    EXPECT_TRUE(lines.Focus(true));
    EXPECT_FALSE(lines.Focus(true));
    // The mark starts in the middle of the map, at row 63, column 63.
    EXPECT_TRUE(same(lines.Mark(), at(63, 63)));
    // While the map has the focus, the line describes the marked tile, and screen readers get it
    // as the description.
    EXPECT_EQ(lines.Line(), TileLine(map, 63, 63, kAll));
    EXPECT_EQ(lines.Description(), lines.Line());
    EXPECT_TRUE(lines.MoveMark(1, 0));
    EXPECT_TRUE(same(lines.Mark(), at(64, 63)));
    // Seventy steps right from column 63 would pass the edge; the mark stops at 127.
    for (int i = 0; i < 70; ++i)
        lines.MoveMark(0, 1);
    EXPECT_TRUE(same(lines.Mark(), at(64, 127)));
    // A move that cannot go further returns false.
    EXPECT_FALSE(lines.MoveMark(0, 1));
    for (int i = 0; i < 70; ++i)
        lines.MoveMark(-1, 0);
    EXPECT_TRUE(same(lines.Mark(), at(0, 127)));
    EXPECT_FALSE(lines.MoveMark(-1, 0));

    // The pointer takes over the line, the keys take it back, and the
    // pointer leaving leaves it on the mark.
    EXPECT_TRUE(lines.PointAt(TilePosition{9, 5}));
    EXPECT_EQ(lines.Line(), TileLine(map, 9, 5, kAll));
    // The key moves the mark from where it was, (0, 127), to (1, 127), not from the tile the
    // pointer showed.
    EXPECT_TRUE(lines.MoveMark(1, 0));
    EXPECT_EQ(lines.Line(), TileLine(map, 1, 127, kAll));
    // The pointer leaving reports no change, since the line already follows the mark.
    EXPECT_FALSE(lines.PointAt(std::nullopt));
    EXPECT_EQ(lines.Line(), TileLine(map, 1, 127, kAll));
    lines.SetChosen(kMineOnly);
    // Changing the boxes rewrites the description of the marked tile.
    EXPECT_EQ(lines.Description(), TileLine(map, 1, 127, kMineOnly));

    // Without the focus no mark, and the counts again.
    EXPECT_TRUE(lines.Focus(false));
    EXPECT_FALSE(lines.Mark());
    EXPECT_EQ(lines.Line(), MapCountsLine(map, kMineOnly));
    EXPECT_EQ(lines.Description(), MapCountsLine(map, kMineOnly));
    EXPECT_FALSE(lines.MoveMark(1, 0));

    // Another file: the mark starts in the middle again.
    lines.Focus(true);
    lines.SetMap(&map, "");
    EXPECT_TRUE(same(lines.Mark(), at(63, 63)));

    // Without a map there is no mark, the keys do nothing and the notice becomes the description.
    lines.SetMap(nullptr, "No park map to show: this file is not a saved game.");
    EXPECT_FALSE(lines.Mark());
    EXPECT_FALSE(lines.MoveMark(1, 0));
    EXPECT_EQ(lines.Line(), "");
    EXPECT_EQ(lines.Description(), "No park map to show: this file is not a saved game.");
}

// ------------------------------------------------- sizes on the screen

TEST(ParkMap, TileSizeFollowsTheScreenInWholePixels) {
    // From 0 and 72 dpi up to 96 the tile stays 2 pixels; larger screens give whole pixels up to a
    // cap of 32.
    const std::pair<int, int> cases[] = {{96, 2},  {0, 2},   {72, 2},  {120, 3},   {144, 3},
                                         {168, 4}, {192, 4}, {288, 6}, {100000, 32}};
    for (const auto& [dpi, pixels] : cases)
        EXPECT_EQ(MapPixelsPerTile(dpi), pixels) << dpi;

    struct Case {
        int x, y, n;
        std::optional<std::pair<int, int>> tile; // row, column
    };
    // The row is y / n and the column x / n: (5, 13) at n = 3 is row 4, column 1. Points left of,
    // above or past the 128 tiles give no tile.
    const Case points[] = {
        {0, 0, 2, std::pair{0, 0}},       {1, 1, 2, std::pair{0, 0}},     {2, 1, 2, std::pair{0, 1}},
        {255, 255, 2, std::pair{127, 127}}, {256, 0, 2, std::nullopt},     {0, 256, 2, std::nullopt},
        {-1, 5, 2, std::nullopt},          {5, 13, 3, std::pair{4, 1}},    {383, 0, 3, std::pair{0, 127}},
    };
    for (const Case& c : points) {
        const auto t = TileAtPixel(c.x, c.y, c.n);
        ASSERT_EQ(t.has_value(), c.tile.has_value()) << c.x << "," << c.y;
        if (t) {
            EXPECT_EQ(t->row, c.tile->first) << c.x << "," << c.y;
            EXPECT_EQ(t->column, c.tile->second) << c.x << "," << c.y;
        }
    }
}

// ---------------------------------------------------------------- texts

TEST(ParkMap, OneLineOfCountsForTheTickedBoxes) {
    SavedGameBuilder one;
    // One tile holding one of each kind, so every phrase comes out in the singular.
    one.Tile(0) = {PathElement(0x10, 0x09, 0x30), SceneryElement(kSphinx), SceneryElement(kMineShaft)};
    const ParkMap single = MapOf(one.Decoded());
    const ParkMap sample = MapOf(testkit::RealisticPark(200 * 1024, 1).Decoded());
    const SceneryReport& r = sample.Survey();
    // Counts above one make every phrase come out in the plural.
    ASSERT_GT(r.Roads, 1u);
    ASSERT_GT(r.Sphinxes, 1u);
    ASSERT_GT(r.MineShafts, 1u);
    ASSERT_GT(r.Repairs, 1u);
    // A builder with nothing added gives a map with nothing to convert.
    const ParkMap empty = MapOf(SavedGameBuilder().Decoded());
    auto n = [](size_t v) { return std::to_string(v); };

    struct Case {
        const ParkMap* map;
        SceneryOptions chosen;
        std::string line;
    };
    // Phrases follow a fixed order, roads, Sphinxes, mine shafts, repairs; unticked kinds are left
    // out, and none at all gives "Nothing to convert".
    const Case cases[] = {
        {&sample, {true, false, false, true},
         n(r.Roads) + " path tiles become roads, " + n(r.Repairs) + " vandalized objects repaired"},
        {&sample, kAll,
         n(r.Roads) + " path tiles become roads, " + n(r.Sphinxes) + " Sphinxes become houses, " + n(r.MineShafts) +
             " mine shafts become houses, " + n(r.Repairs) + " vandalized objects repaired"},
        {&single, kAll,
         "1 path tile becomes a road, 1 Sphinx becomes a house, 1 mine shaft becomes a house, "
         "1 vandalized object repaired"},
        {&single, kMineOnly, "1 mine shaft becomes a house"},
        {&sample, kNone, "Nothing to convert"},
        {&empty, kAll, "Nothing to convert"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCountsLine(*c.map, c.chosen), c.line) << Named(c.chosen);
}

TEST(ParkMap, SaysWhatATileHoldsAndWhatTheTickedBoxesDoToIt) {
    struct Case {
        Place tile;
        SceneryOptions chosen;
        const char* text;
    };
    // An unticked conversion reads "could"; scenery is named before the path whatever the element
    // order of the tile.
    const Case cases[] = {
        {kRoadTile, kRoads, "path: becomes a road"},
        {kRoadTile, kNone, "path: could become a road"},
        {kPathTile, kAll, "path: nothing to convert"},
        {kAlreadyRoad, kAll, "path: nothing to convert"},
        {kVandalizedTile, kRepair, "vandalized path: is repaired"},
        {kVandalizedTile, kRoads, "vandalized path: could be repaired"},
        {kVandalizedRoadTile, kAll, "vandalized path: becomes a road and is repaired"},
        {kVandalizedRoadTile, kRepair, "vandalized path: could become a road and is repaired"},
        {kSphinxTile, kSphinxOnly, "Sphinx: becomes a house; path: nothing to convert"},
        {kSphinxAndRoad, kRoads, "Sphinx: could become a house; path: becomes a road"},
        {kMineTile, kMineOnly, "mine shaft: becomes a house; path: nothing to convert"},
        {kMineAndVandalized, kNone, "mine shaft: could become a house; vandalized path: could be repaired"},
        {kOtherTile, kAll, "nothing to convert"},
        {kPlainTile, kAll, "nothing to convert"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileText(FixtureMap(), c.tile.row, c.tile.column, c.chosen), c.text)
            << c.tile.row << "," << c.tile.column << " " << Named(c.chosen);
    // TileLine puts the row and column before TileText, joined by the escaped separator.
    EXPECT_EQ(TileLine(FixtureMap(), 9, 5, kMineOnly),
              "Row 9, column 5 \xE2\x80\x94 mine shaft: becomes a house; vandalized path: could be repaired");
}

// The lines of a map view through a player's moves: counts until a tile
// is pointed at, the tile while it is (following the boxes), the counts
// again when the pointer leaves; a move within the same tile, or off the
// map with nothing pointed, changes nothing; without a map the notice.
TEST(ParkMap, TheViewsLinesFollowThePointerAndTheBoxes) {
    const ParkMap& map = FixtureMap();
    MapLines lines;
    // The notice shows under the map and does not take the line's place.
    lines.SetMap(&map, "The park is damaged.");
    lines.SetChosen(kAll);
    EXPECT_EQ(lines.Line(), MapCountsLine(map, kAll));
    EXPECT_EQ(lines.Description(), MapCountsLine(map, kAll));
    EXPECT_EQ(lines.NoticeUnder(), "The park is damaged.");
    // Pointing at nothing while nothing is pointed at changes nothing.
    EXPECT_FALSE(lines.PointAt(std::nullopt));

    EXPECT_TRUE(lines.PointAt(TilePosition{9, 5}));
    EXPECT_EQ(lines.Line(), TileLine(map, 9, 5, kAll));
    // A move within the same tile changes nothing.
    EXPECT_FALSE(lines.PointAt(TilePosition{9, 5}));
    lines.SetChosen(kMineOnly);
    EXPECT_EQ(lines.Line(), TileLine(map, 9, 5, kMineOnly));
    // Without the focus, the description keeps to the counts while the line follows the pointer.
    EXPECT_EQ(lines.Description(), MapCountsLine(map, kMineOnly));
    EXPECT_TRUE(lines.PointAt(TilePosition{9, 6}));
    EXPECT_EQ(lines.Line(), TileLine(map, 9, 6, kMineOnly));
    EXPECT_TRUE(lines.PointAt(std::nullopt));
    EXPECT_EQ(lines.Line(), MapCountsLine(map, kMineOnly));

    // Another file: nothing pointed at any more.
    lines.PointAt(TilePosition{1, 1});
    // A new map drops the pointed tile, so the line goes back to the counts.
    lines.SetMap(&map, "");
    EXPECT_EQ(lines.Line(), MapCountsLine(map, kMineOnly));

    lines.SetMap(nullptr, "No park map to show: this file is not a saved game.");
    // Without a map nothing can be pointed at.
    EXPECT_FALSE(lines.PointAt(TilePosition{1, 1}));
    EXPECT_EQ(lines.Line(), "");
    EXPECT_EQ(lines.Description(), "No park map to show: this file is not a saved game.");
    // Without a map the notice moves into the description and nothing shows under the map.
    EXPECT_EQ(lines.NoticeUnder(), "");
}

} // namespace
} // namespace qmv
