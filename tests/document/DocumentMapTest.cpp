// The park map the document keeps for the Edit Scenery dialog: from Open's
// diagnosis, replaced or kept as the file is, and converted by an edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/ParkMap.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::TempDir;
using testkit::PathElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

// Path elements on tiles 10 and 11 and a scenery element on tile 20. Different option choices
// therefore change the map differently.
SavedGameBuilder Park() {
    SavedGameBuilder park;
    park.Tile(10) = {PathElement(0x10, 0x00, 0x30)};
    park.Tile(11) = {PathElement(0x20, 0x0C, 0x30)};
    park.Tile(20) = {SceneryElement(kSphinx)};
    return park;
}

// Two maps are the same when they draw the same with every choice.
bool SameMap(const ParkMap& a, const ParkMap& b) {
    // The four low bits of bits tick the four options, so all 16 combinations are compared. For
    // each one, the pixels drawn at scale 1 and the counts line must match.
    for (int bits = 0; bits < 16; ++bits) {
        const SceneryOptions o{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        if (DrawParkMap(a, MapView{o, false, true}, 1).pixels != DrawParkMap(b, MapView{o, false, true}, 1).pixels ||
            MapCountsLine(a, o) != MapCountsLine(b, o))
            return false;
    }
    return true;
}

ParkMap MapOfCoded(const std::vector<uint8_t>& coded) {
    const std::vector<uint8_t> data = testkit::DecodeBytes(coded);
    // FromDecoded's result is dereferenced without a check, so this is only used on bytes that
    // decode to a map.
    return *ParkMap::FromDecoded(data.data(), data.size());
}


TEST(DocumentMap, OpenKeepsTheMapAndItsNotice) {
    TempDir dir;
    std::vector<uint8_t> damaged = Park().Encoded();
    // Flipping the low bit of the last byte damages the file, yet a map is still built and the
    // notice mentions the damage.
    damaged.back() ^= 0x01;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool map;
        const char* notice; // a part of it; "" for none
    } cases[] = {
        {"sound", Park().Encoded(), true, ""},
        {"damaged", damaged, true, "damaged"},
        {"not a saved game", {'n', 'o', 'p', 'e'}, false, "not a saved game"},
        {"empty", {}, false, "not a saved game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir / "Forest.SV4", c.bytes);
        Document d;
        d.Initialise("QMV Save Game Modifier");
        d.Open(dir / "Forest.SV4");
        ASSERT_EQ(d.Map.has_value(), c.map);
        if (c.map) {
            EXPECT_TRUE(SameMap(*d.Map, MapOfCoded(c.bytes)));
        }
        // An empty notice in the table means the document's notice must be empty too.
        if (*c.notice) {
            EXPECT_NE(d.MapNoticeText.find(c.notice), std::string::npos) << d.MapNoticeText;
        } else {
            EXPECT_EQ(d.MapNoticeText, "");
        }
    }
}

// Before any Open, the notice is MapNotice(nullptr). An Open that throws keeps the previous map,
// while an Open of a file that is not a saved game clears the map and sets a notice.
TEST(DocumentMap, AFailedOpenKeepsTheMapAndAnotherReplacesIt) {
    TempDir dir;
    test::WriteFile(dir / "Forest.SV4", Park().Encoded());
    test::WriteFile(dir / "notes.txt", {'h', 'i'});
    Document d;
    d.Initialise("QMV Save Game Modifier");
    EXPECT_FALSE(d.Map);
    EXPECT_EQ(d.MapNoticeText, MapNotice(nullptr));
    d.Open(dir / "Forest.SV4");
    ASSERT_TRUE(d.Map);
    EXPECT_ANY_THROW(d.Open(dir / "missing.SV4"));
    EXPECT_TRUE(d.Map);
    EXPECT_EQ(d.MapNoticeText, "");
    d.Open(dir / "notes.txt");
    EXPECT_FALSE(d.Map);
    EXPECT_NE(d.MapNoticeText, "");
}

TEST(DocumentMap, AnEditLeavesTheConvertedMap) {
    TempDir dir;
    test::WriteFile(dir / "Forest.SV4", Park().Encoded());
    Document d;
    d.Initialise("QMV Save Game Modifier");
    d.Open(dir / "Forest.SV4");
    const ParkMap opened = *d.Map;
    // Only the first and fourth options are converted.
    d.EditScenery({true, false, false, true});
    ASSERT_TRUE(d.Map);
    EXPECT_TRUE(SameMap(*d.Map, MapOfCoded(test::Content(d.WorkStream))));
    EXPECT_FALSE(SameMap(*d.Map, opened));
    // Once converted, those two options have nothing left. Counting with every option on the
    // edited map therefore equals counting only the second and third options on the opened map.
    EXPECT_EQ(MapCountsLine(*d.Map, {true, true, true, true}), MapCountsLine(opened, {false, true, true, false}));
}

} // namespace
} // namespace qmv
