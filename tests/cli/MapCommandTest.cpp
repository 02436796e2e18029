// sv4tool map with the conversions: what it marks, what it draws after
// them, and the picture without them as it always was.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/cli/RunTool.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::ReadFile;
using test::Result;
using test::TempDir;
using test::Tool;
using test::WriteFile;
using testkit::PathElement;
using testkit::PlainElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

// Decoded pixels, row by row, three bytes each; At packs one pixel as 0xRRGGBB so it compares
// straight with the colour constants below, e.g. (1, 2) in a 512-wide picture starts at byte (2 *
// 512 + 1) * 3 = 3075.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    unsigned At(int x, int y) const {
        const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

// Asks stb_image for three channels whatever the file holds; channels still reports what the file
// itself has, so the check below catches a PNG written with alpha. If decoding fails, the Picture
// stays 0 x 0 and the size assertions of the caller fail.
Picture Load(const std::filesystem::path& png) {
    const Bytes bytes = *ReadFile(png.string());
    Picture p;
    int channels = 0;
    uint8_t* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &p.width, &p.height, &channels, 3);
    if (!pixels)
        return p;
    EXPECT_EQ(channels, 3) << "the PNG holds red, green and blue only";
    p.rgb.assign(pixels, pixels + size_t(p.width) * size_t(p.height) * 3);
    stbi_image_free(pixels);
    return p;
}

// 64-bit FNV-1a with its standard offset basis and prime, so a whole picture can be checked
// against one recorded number.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Colours in the 0xRRGGBB packing of Picture::At; kWhite is the outline that marks a changed tile.
constexpr unsigned kGround = 0x34503A, kPath = 0xB4B4B4, kRoad = 0x3070FF, kVandalized = 0xFF2020,
                   kMine = 0xFF40FF, kSphinxColour = 0xFFD000, kWhite = 0xFFFFFF;

struct Place {
    int row, column;
};
// Places in the 128-tile-wide grid; kOtherTile sits far from the rest, at index 64 * 128 + 3 =
// 8195.
constexpr Place kRoadTile{0, 0}, kPathTile{0, 1}, kVandalizedTile{0, 2}, kSphinxTile{1, 0}, kMineTile{1, 5},
    kOtherTile{64, 3};

TEST(Sv4ToolMapConversions, MarksWhatTheChosenOnesChangeAndDrawsWhatTheyLeave) {
    TempDir dir;
    SavedGameBuilder park;
    // Row-major tile index, as SavedGameBuilder::Tile takes it.
    auto at = [](Place p) { return p.row * 128 + p.column; };
    park.Tile(at(kRoadTile)) = {PlainElement(), PathElement(0x10, 0x00, 0x30)};
    park.Tile(at(kPathTile)) = {PathElement(0x10, 0x00, 0x40)};
    park.Tile(at(kVandalizedTile)) = {PathElement(0x20, 0x0C, 0x30)};
    park.Tile(at(kSphinxTile)) = {PathElement(0x10, 0x00, 0x60), SceneryElement(kSphinx)};
    park.Tile(at(kMineTile)) = {SceneryElement(kMineShaft), PathElement(0x20, 0x09, 0x00)};
    park.Tile(at(kOtherTile)) = {SceneryElement(5), PlainElement(0x0C, 0x10, 0x00, 0x30)};
    WriteFile(dir / "park.SV4", park.Encoded());

    struct Case {
        std::vector<std::string> options;
        std::vector<Place> marked;
        // The middle of each tile, in the order of kTiles.
        std::vector<unsigned> colours;
        const char* counts; // after the size; nullptr for none
    };
    // The order that Case::colours follows.
    const Place kTiles[] = {kRoadTile, kPathTile, kVandalizedTile, kSphinxTile, kMineTile, kOtherTile};
    const std::vector<unsigned> kAsItIs = {kRoad, kPath, kVandalized, kSphinxColour, kMine, kGround};
    // Without --after, every case keeps the colours as they are and only adds marks; with it, the
    // middle of each tile shows the result, e.g. --roads --repair --after turns the road and
    // vandalized tiles into path colour.
    const Case cases[] = {
        {{}, {}, kAsItIs, nullptr},
        {{"--after"}, {}, kAsItIs, nullptr},
        {{"--roads"}, {kRoadTile, kSphinxTile}, kAsItIs, " (2 path tiles become roads)"},
        {{"--sphinx"}, {kSphinxTile}, kAsItIs, " (1 Sphinx becomes a house)"},
        {{"--mine-shaft"}, {kMineTile}, kAsItIs, " (1 mine shaft becomes a house)"},
        {{"--repair"}, {kVandalizedTile, kMineTile}, kAsItIs, " (2 vandalized objects repaired)"},
        {{"--roads", "--repair"},
         {kRoadTile, kVandalizedTile, kSphinxTile, kMineTile},
         kAsItIs,
         " (2 path tiles become roads, 2 vandalized objects repaired)"},
        {{"--roads", "--repair", "--after"},
         {kRoadTile, kVandalizedTile, kSphinxTile, kMineTile},
         {kPath, kPath, kPath, kSphinxColour, kMine, kGround},
         " (2 path tiles become roads, 2 vandalized objects repaired)"},
        {{"--after", "--sphinx", "--mine-shaft"},
         {kSphinxTile, kMineTile},
         {kRoad, kPath, kVandalized, kRoad, kVandalized, kGround},
         " (1 Sphinx becomes a house, 1 mine shaft becomes a house)"},
        {{"--mine-shaft", "--after"}, {kMineTile}, {kRoad, kPath, kVandalized, kSphinxColour, kVandalized, kGround},
         " (1 mine shaft becomes a house)"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& o : c.options)
            name += o + " ";
        SCOPED_TRACE(name);
        // The chosen options go after the fixed arguments, so the parser must take them in any
        // position.
        std::vector<std::string> args = {"map", "park.SV4", "-o", "park.png", "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Tool(dir, args);
        ASSERT_EQ(r.code, 0) << r.err;
        // 512 pixels is 128 tiles at four pixels each; the counts follow the size only when a
        // conversion is chosen.
        EXPECT_EQ(r.out, std::string("park.SV4 -> park.png: 512 x 512 pixels") + (c.counts ? c.counts : "") + "\n");
        const Picture p = Load(dir / "park.png");
        ASSERT_EQ(p.width, 512);
        ASSERT_EQ(p.height, 512);
        // Four pixels a tile: the outline is the outer ring of twelve.
        for (size_t i = 0; i < std::size(kTiles); ++i) {
            const Place t = kTiles[i];
            // Each tile is 4 x 4 pixels from (column * 4, row * 4). (x + 1, y + 2) lies in the
            // inner 2 x 2 and so shows the fill, while (x, y) and (x + 3, y + 2) lie on the outer
            // ring.
            const int x = t.column * 4, y = t.row * 4;
            EXPECT_EQ(p.At(x + 1, y + 2), c.colours[i]) << t.row << "," << t.column;
            const bool marked = std::any_of(c.marked.begin(), c.marked.end(),
                                            [&](Place m) { return m.row == t.row && m.column == t.column; });
            EXPECT_EQ(p.At(x, y), marked ? kWhite : c.colours[i]) << t.row << "," << t.column;
            EXPECT_EQ(p.At(x + 3, y + 2), marked ? kWhite : c.colours[i]) << t.row << "," << t.column;
        }
        // No mark anywhere else.
        size_t white = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                white += p.At(x, y) == kWhite;
        // A 4 x 4 tile has 16 - 4 = 12 ring pixels, so this holds only if every marked tile has a
        // full ring and no other pixel is white.
        EXPECT_EQ(white, c.marked.size() * 12);
    }
}

// Draws the sample park at three scales and compares each picture with a recorded hash, so drawing
// without conversions must stay byte for byte the same.
TEST(Sv4ToolMapConversions, TheSampleParksPictureIsAsItWas) {
    TempDir dir;
    ASSERT_EQ(Tool(dir, {"sample", "-o", "Forest.SV4"}).code, 0);
    // The pixels sv4tool map drew before it drew from the core.
    const std::pair<int, uint64_t> pictures[] = {
        {1, 0xf18424ecf26790e6ull},
        {3, 0xa3055cc829faaf50ull},
        {4, 0xb55a6dbf5cc3d033ull},
    };
    for (const auto& [scale, hash] : pictures) {
        const Result r = Tool(dir, {"map", "Forest.SV4", "-o", "Forest.png", "--force", "--scale", std::to_string(scale)});
        ASSERT_EQ(r.code, 0) << r.err;
        const Picture p = Load(dir / "Forest.png");
        // The sample park is 128 tiles wide, so the width grows by the scale.
        EXPECT_EQ(p.width, 128 * scale);
        EXPECT_EQ(Fnv1a(p.rgb), hash) << "scale " << scale;
    }
    // All four conversions at once, drawn after they apply; the output line lists every count in
    // the order of the conversions.
    const Result r = Tool(dir, {"map", "Forest.SV4", "-o", "all.png", "--scale", "2", "--roads", "--sphinx",
                                "--mine-shaft", "--repair", "--after"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Forest.SV4 -> all.png: 256 x 256 pixels (464 path tiles become roads, 1 Sphinx becomes a house, "
                     "2 mine shafts become houses, 22 vandalized objects repaired)\n");
}

// Half of an encoded empty park leaves the map cut short. Even with conversions and --after
// chosen, the tool must exit with 1, report it, and leave no PNG behind.
TEST(Sv4ToolMapConversions, AnIncompleteMapGetsNoPictureWhateverIsChosen) {
    TempDir dir;
    const Bytes coded = SavedGameBuilder().Encoded();
    WriteFile(dir / "cut.SV4", Bytes(coded.begin(), coded.begin() + long(coded.size() / 2)));
    const Result r = Tool(dir, {"map", "cut.SV4", "-o", "cut.png", "--roads", "--repair", "--after"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("The park map in this file is incomplete; no picture was written"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "cut.png"));
}

} // namespace
} // namespace qmv
