/*
 * Each test here starts from the table itself. ElementFor builds an element that matches only row
 * i's rule. Two copies of it are placed on far-apart tiles of a built park, which is encoded and
 * passed to Inspect. Every place that counts, summarises or draws a conversion must then report
 * exactly that row: 2 for the survey and map, 1 for a hand-made report. The other two tests
 * require every row to differ from the others, and the page's bit mask to map bit i onto row i.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "description/Conversions.h"
#include "document/Document.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "testkit/SavedGameBuilder.h"

// Each row of the conversion table, through every place that shows or
// counts a conversion: a row that one of them leaves out fails here.

namespace qmv {
namespace {

using testkit::Element;
using testkit::SavedGameBuilder;

// Two tiles, so the counts checked below are 2 and plural wording is used. The first tile is the
// one looked up on the map.
constexpr int kTiles[] = {300, 9000};

// An element that meets the rule of conversion i and no other.
Element ElementFor(size_t i) {
    // The element starts from the rule's fixed value. The lowest nibble value that rule.nibbles
    // allows is then placed at nibbleAt. For example, nibbles 0b0100 puts 2 there. If nibbles is
    // 0, nothing is added.
    const ElementRule& rule = kSceneryConversions[i].rule;
    uint64_t v = rule.value;
    for (unsigned n = 0; n < 16; ++n)
        if ((rule.nibbles >> n) & 1) {
            v |= uint64_t(n) << rule.nibbleAt;
            break;
        }
    // Every rule is tried on the element, so a value that two rows both match fails here rather
    // than being miscounted later.
    for (size_t j = 0; j < kConversionCount; ++j)
        EXPECT_EQ(kSceneryConversions[j].rule.Applies(v), j == i) << "rule " << j << " on an element for " << i;
    Element e;
    StoreElement(e.data(), v);
    return e;
}

// c.Option() is a pointer to a SceneryOptions member. Only that one box is ticked and all others
// keep their defaults.
SceneryOptions Only(const Conversion& c) {
    SceneryOptions o;
    o.*c.Option() = true;
    return o;
}

TEST(ConversionTable, EveryRowIsCountedSummarisedAndDrawn) {
    for (size_t i = 0; i < Conversions.size(); ++i) {
        const Conversion& c = Conversions[i];
        SCOPED_TRACE(c.Caption());
        SavedGameBuilder park;
        for (const int tile : kTiles)
            park.Tile(tile).push_back(ElementFor(i));
        const std::vector<uint8_t> file = park.Encoded("Park.SV4");
        const FileFacts facts = Inspect(file.data(), file.size(), "Park.SV4");
        // The built park must inspect as Sound; otherwise the survey and map checked below would
        // not describe it.
        ASSERT_EQ(facts.kind, FileKind::Sound);
        EXPECT_EQ(facts.survey.*c.Count(), 2u);

        const std::string summary = OpenSummary("Park.SV4", file.size(), &facts, {});
        EXPECT_NE(summary.find("\nCan be converted: " + c.canConvert(2) + "."), std::string::npos) << summary;
        // A report with a count of 1 checks the singular wording next to the survey's plural one.
        SceneryReport one;
        one.*c.Count() = 1;
        EXPECT_EQ(EditSummary(one, Only(c)), "Changed: " + c.converted(1) + ".\nNot saved yet: File > Save...");
        EXPECT_EQ(EditSummary(facts.survey, Only(c)),
                  "Changed: " + c.converted(2) + ".\nNot saved yet: File > Save...");
        // With no box ticked, the edit summary says nothing changed even though the survey counted
        // 2.
        EXPECT_EQ(EditSummary(facts.survey, {}), "Nothing was changed.\nNot saved yet: File > Save...");

        ASSERT_TRUE(facts.map);
        const ParkMap& map = *facts.map;
        EXPECT_EQ(MapCountsLine(map, Only(c)), c.willConvert(2));
        EXPECT_EQ(MapCountsLine(map, {}), "Nothing to convert");
        // The tile index is split into a map row and column by kMapSide.
        const int row = kTiles[0] / kMapSide, column = kTiles[0] % kMapSide;
        EXPECT_NE(TileText(map, row, column, Only(c)).find(c.TileWill()), std::string::npos);
        EXPECT_NE(TileText(map, row, column, {}).find(c.TileCould()), std::string::npos);
        EXPECT_TRUE(map.Changes(row, column, Only(c)));
        EXPECT_FALSE(map.Changes(row, column, {}));
        // An unconverted tile is drawn in the row's own colour and classed by ClassOfConversion
        // for that option.
        EXPECT_EQ(TileColour(map.ClassOf(row, column)), c.rgb);
        EXPECT_EQ(map.ClassOf(row, column), ClassOfConversion(c.Option()));
        // With the row's box ticked, the tile is drawn as converted, so it loses the row's colour.
        EXPECT_NE(TileColour(map.ClassOf(row, column, Only(c))), c.rgb);
        // After conversion the converted map's survey finds nothing left of this row.
        EXPECT_EQ(map.Converted(Only(c)).Survey().*c.Count(), 0u);
    }
}

TEST(ConversionTable, RowsAreToldApartEverywhere) {
    std::set<std::string> captions, boxes, flags, keys, legends;
    // The set starts with both ground colours and the mark colour, so a row colour that equals any
    // of them also fails.
    std::set<unsigned> colours = {PathGround.rgb, OtherGround.rgb, kMarkColour};
    std::set<int> priorities;
    for (const Conversion& c : Conversions) {
        SCOPED_TRACE(c.Caption());
        EXPECT_TRUE(captions.insert(c.Caption()).second);
        EXPECT_TRUE(boxes.insert(c.checkBox).second);
        EXPECT_TRUE(flags.insert(c.flag).second);
        EXPECT_TRUE(keys.insert(c.key).second);
        EXPECT_TRUE(legends.insert(c.Legend()).second);
        EXPECT_TRUE(colours.insert(c.rgb).second) << "a colour of its own on the map";
        EXPECT_TRUE(priorities.insert(c.mapPriority).second) << "one order in the legend";
        EXPECT_GT(c.checkBoxWidth, 0);
    }
    // The legend: every conversion, then the two grounds.
    ASSERT_EQ(TileLegend().size(), Conversions.size() + 2);
    EXPECT_EQ(TileLegend()[Conversions.size()].rgb, PathGround.rgb);
    EXPECT_EQ(TileLegend().back().rgb, OtherGround.rgb);
}

TEST(ConversionTable, ThePagesBitsAreTheRows) {
    for (size_t i = 0; i < Conversions.size(); ++i) {
        // Bit i of the page's mask must choose row i and no other. For example, 1u << 2 chooses
        // only Conversions[2].
        const SceneryOptions o = OptionsFromBits(1u << i);
        for (size_t j = 0; j < Conversions.size(); ++j)
            EXPECT_EQ(Conversions[j].Chosen(o), i == j) << i << ", " << j;
    }
    // All low bits set, one per row, must choose every row.
    const SceneryOptions all = OptionsFromBits((1u << Conversions.size()) - 1);
    for (const Conversion& c : Conversions)
        EXPECT_TRUE(c.Chosen(all));
}

} // namespace
} // namespace qmv
