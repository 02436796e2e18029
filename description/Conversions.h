#pragma once

// The scenery conversions as the program shows them: one row each, which
// everything that offers, counts, summarises or draws a conversion goes
// through. What a conversion does to an element is its entry in
// kSceneryConversions (scenery/Scenery.h), which the row points to.

#include <array>
#include <cstddef>
#include <string>

#include "platform/Language.h"
#include "scenery/Scenery.h"

namespace qmv {

// A count with the words that go with it, in the current language: "1 path
// tile", "464 path tiles".
using CountedWords = std::string (*)(size_t n);

// The texts are the English, marked for translation: read them through the
// functions, which give them in the current language.
struct Conversion {
    // The option, the count and the element rule.
    const SceneryConversion* scenery;

    // The Edit Scenery dialog's check box: caption, object name, and width
    // in pixels at 96 dpi. The boxes stand 24 pixels apart in table order,
    // which is also their tab order.
    const char* caption_;
    const char* checkBox;
    int checkBoxWidth;

    // sv4tool: the option (--roads), the word the count is printed with
    // ("roads 464") and the key in info --json's "would_change".
    const char* flag;
    const char* counted_;
    const char* key;

    // The summaries: what Open says can be converted ("1 path tile") and
    // what Edit scenery says was ("1 path tile became a road").
    CountedWords canConvert;
    CountedWords converted;

    // The map. Its line of counts ("464 path tiles become roads"); what a
    // tile pointed at holds and what the ticked box does to it ("Sphinx:
    // becomes a house"); its colour and words in the legend. A conversion
    // of paths is said with the tile's paths ("path: becomes a road and is
    // repaired"); a subject of its own there renames them ("vandalized
    // path"). Where a tile holds elements of several, the highest priority
    // gives it its colour.
    CountedWords willConvert;
    const char* tileSubject_;
    const char* tileWill_;
    const char* tileCould_;
    unsigned rgb; // 0xRRGGBB
    const char* legend_;
    int mapPriority;

    const char* Caption() const { return Tr(caption_); }
    const char* Counted() const { return Tr(counted_); }
    // Null where the tile line says the tile's paths.
    const char* TileSubject() const { return tileSubject_ ? Tr(tileSubject_) : nullptr; }
    const char* TileWill() const { return Tr(tileWill_); }
    const char* TileCould() const { return Tr(tileCould_); }
    const char* Legend() const { return Tr(legend_); }

    bool SceneryOptions::*Option() const { return scenery->option; }
    size_t SceneryReport::*Count() const { return scenery->count; }
    const ElementRule& Rule() const { return scenery->rule; }
    bool Chosen(const SceneryOptions& options) const { return options.*scenery->option; }
};

// Row for row as kSceneryConversions: the dialog's order, top to bottom.
extern const std::array<Conversion, kConversionCount> Conversions;

// What the map shows of a tile that holds elements no conversion applies
// to, below every conversion: paths, and anything else.
struct MapGround {
    unsigned rgb;
    const char* legend_;
    // What the tile line calls them; nothing where it says nothing of them.
    const char* tileSubject_;

    const char* Legend() const { return Tr(legend_); }
    const char* TileSubject() const { return tileSubject_ ? Tr(tileSubject_) : nullptr; }
};
extern const MapGround PathGround;
extern const MapGround OtherGround;

// The page's choice of conversions as a number: bit i for row i.
SceneryOptions OptionsFromBits(unsigned bits);

// The row of an option; Conversions.size() for none.
size_t RowOf(bool SceneryOptions::*option);

// A dialog's check boxes, one for each row, as options.
template <class Box, class Checked>
SceneryOptions OptionsOfBoxes(const std::array<Box, kConversionCount>& boxes, Checked checked) {
    SceneryOptions o;
    for (size_t i = 0; i < kConversionCount; ++i)
        o.*Conversions[i].Option() = checked(boxes[i]);
    return o;
}

} // namespace qmv
