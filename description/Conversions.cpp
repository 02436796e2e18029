#include "description/Conversions.h"

namespace qmv {

namespace {

// One row a conversion, its fields grouped as in Conversion.
// clang-format off
constexpr std::array<Conversion, kConversionCount> kRows = {{
    {&kSceneryConversions[0],
     "Convert double wide tarmac paths to roads", "MakeRoadsCheckBox", 249,
     "roads", "roads", "roads",
     {"path tile", "path tiles"},
     {"path tile became a road", "path tiles became roads"},
     {"path tile becomes a road", "path tiles become roads"},
     nullptr, "becomes a road", "could become a road",
     0x3070FF, "a path the road conversion would change", 1},
    {&kSceneryConversions[1],
     "Convert Sphinx to house", "SphinxToHouseCheckBox", 193,
     "sphinx", "Sphinx", "sphinx",
     {"Sphinx", "Sphinxes"},
     {"Sphinx became a house", "Sphinxes became houses"},
     {"Sphinx becomes a house", "Sphinxes become houses"},
     "Sphinx", "becomes a house", "could become a house",
     0xFFD000, "the Sphinx", 4},
    {&kSceneryConversions[2],
     "Convert mine shaft to house", "MineShaftToHouseCheckBox", 185,
     "mine-shaft", "mine shafts", "mine_shafts",
     {"mine shaft", "mine shafts"},
     {"mine shaft became a house", "mine shafts became houses"},
     {"mine shaft becomes a house", "mine shafts become houses"},
     "mine shaft", "becomes a house", "could become a house",
     0xFF40FF, "a mine shaft", 3},
    {&kSceneryConversions[3],
     "Repair Vandalized objects", "RepairVandalismCheckBox", 193,
     "repair", "repairs", "repairs",
     {"vandalized object", "vandalized objects"},
     {"vandalized object was repaired", "vandalized objects were repaired"},
     {"vandalized object repaired", "vandalized objects repaired"},
     "vandalized path", "is repaired", "could be repaired",
     0xFF2020, "a vandalized path (repair would change it)", 2},
}};
// clang-format on

constexpr bool RowsFollowTheWalk() {
    for (size_t i = 0; i < kConversionCount; ++i)
        if (kRows[i].scenery != &kSceneryConversions[i])
            return false;
    return true;
}
static_assert(RowsFollowTheWalk(), "one row for each entry of kSceneryConversions, in its order");

} // namespace

const std::array<Conversion, kConversionCount> Conversions = kRows;

const MapGround PathGround{0xB4B4B4, "any other path", "path"};
const MapGround OtherGround{0x34503A, "other elements only", nullptr};

SceneryOptions OptionsFromBits(unsigned bits) {
    SceneryOptions o;
    for (size_t i = 0; i < Conversions.size(); ++i)
        o.*Conversions[i].Option() = (bits >> i & 1) != 0;
    return o;
}

} // namespace qmv
