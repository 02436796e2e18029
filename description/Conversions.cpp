#include "description/Conversions.h"

namespace qmv {

namespace {

// One row a conversion, its fields grouped as in Conversion.
// clang-format off
constexpr std::array<Conversion, kConversionCount> kRows = {{
    {&kSceneryConversions[0],
     // TRANSLATORS: a check box of the Edit Scenery dialog, 249 pixels wide
     // at 96 dpi; sv4tool's --help shows it too.
     N_("Convert double wide tarmac paths to roads"), "MakeRoadsCheckBox", 249,
     // TRANSLATORS: the word sv4tool prints a count with ("roads 464").
     "roads", N_("roads"), "roads",
     [](size_t n) { return Format(TrN("%s path tile", "%s path tiles", n), n); },
     [](size_t n) { return Format(TrN("%s path tile became a road", "%s path tiles became roads", n), n); },
     [](size_t n) { return Format(TrN("%s path tile becomes a road", "%s path tiles become roads", n), n); },
     // TRANSLATORS: on the map, what a tile holds and what the conversion
     // does to it, or could do: "Sphinx: becomes a house".
     nullptr, N_("becomes a road"), N_("could become a road"),
     // TRANSLATORS: the colour's meaning in the map's key.
     0x3070FF, N_("a path the road conversion would change"), 1},
    {&kSceneryConversions[1],
     // TRANSLATORS: a check box of the Edit Scenery dialog, 193 pixels wide
     // at 96 dpi; sv4tool's --help shows it too.
     N_("Convert Sphinx to house"), "SphinxToHouseCheckBox", 193,
     // TRANSLATORS: the word sv4tool prints a count with ("roads 464").
     "sphinx", N_("Sphinx"), "sphinx",
     [](size_t n) { return Format(TrN("%s Sphinx", "%s Sphinxes", n), n); },
     [](size_t n) { return Format(TrN("%s Sphinx became a house", "%s Sphinxes became houses", n), n); },
     [](size_t n) { return Format(TrN("%s Sphinx becomes a house", "%s Sphinxes become houses", n), n); },
     // TRANSLATORS: on the map, what a tile holds and what the conversion
     // does to it, or could do: "Sphinx: becomes a house".
     N_("Sphinx"), N_("becomes a house"), N_("could become a house"),
     // TRANSLATORS: the colour's meaning in the map's key.
     0xFFD000, N_("the Sphinx"), 4},
    {&kSceneryConversions[2],
     // TRANSLATORS: a check box of the Edit Scenery dialog, 185 pixels wide
     // at 96 dpi; sv4tool's --help shows it too.
     N_("Convert mine shaft to house"), "MineShaftToHouseCheckBox", 185,
     // TRANSLATORS: the word sv4tool prints a count with ("roads 464").
     "mine-shaft", N_("mine shafts"), "mine_shafts",
     [](size_t n) { return Format(TrN("%s mine shaft", "%s mine shafts", n), n); },
     [](size_t n) { return Format(TrN("%s mine shaft became a house", "%s mine shafts became houses", n), n); },
     [](size_t n) { return Format(TrN("%s mine shaft becomes a house", "%s mine shafts become houses", n), n); },
     // TRANSLATORS: on the map, what a tile holds and what the conversion
     // does to it, or could do: "Sphinx: becomes a house".
     N_("mine shaft"), N_("becomes a house"), N_("could become a house"),
     // TRANSLATORS: the colour's meaning in the map's key.
     0xFF40FF, N_("a mine shaft"), 3},
    {&kSceneryConversions[3],
     // TRANSLATORS: a check box of the Edit Scenery dialog, 193 pixels wide
     // at 96 dpi; sv4tool's --help shows it too.
     N_("Repair Vandalized objects"), "RepairVandalismCheckBox", 193,
     // TRANSLATORS: the word sv4tool prints a count with ("roads 464").
     "repair", N_("repairs"), "repairs",
     [](size_t n) { return Format(TrN("%s vandalized object", "%s vandalized objects", n), n); },
     [](size_t n) { return Format(TrN("%s vandalized object was repaired", "%s vandalized objects were repaired", n), n); },
     [](size_t n) { return Format(TrN("%s vandalized object repaired", "%s vandalized objects repaired", n), n); },
     // TRANSLATORS: on the map, what a tile holds and what the conversion
     // does to it, or could do: "Sphinx: becomes a house".
     N_("vandalized path"), N_("is repaired"), N_("could be repaired"),
     // TRANSLATORS: the colour's meaning in the map's key.
     0xFF2020, N_("a vandalized path (repair would change it)"), 2},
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

// TRANSLATORS: the map's key for paths no conversion changes and for tiles
// without paths, and the word for a tile's paths on the map ("path: becomes a
// road").
const MapGround PathGround{0xB4B4B4, N_("any other path"), N_("path")};
const MapGround OtherGround{0x34503A, N_("other elements only"), nullptr};

SceneryOptions OptionsFromBits(unsigned bits) {
    SceneryOptions o;
    for (size_t i = 0; i < Conversions.size(); ++i)
        o.*Conversions[i].Option() = (bits >> i & 1) != 0;
    return o;
}

size_t RowOf(bool SceneryOptions::*option) {
    size_t i = 0;
    while (i < Conversions.size() && Conversions[i].Option() != option)
        ++i;
    return i;
}

} // namespace qmv
