#pragma once

// Bits of text that several commands print.

#include <cstdint>
#include <string>
#include <vector>

#include "description/EditScenery.h"
#include "scenery/Scenery.h"

namespace qmv::cli {

// A conversion of the Edit Scenery dialog (its check box's caption and
// option) with sv4tool's own words for it.
struct Conversion {
    const SceneryChoice* choice;
    const char* flag;    // "roads", for --roads
    const char* counted; // "roads", in "roads 464"
    const char* key;     // "roads", in info --json's "would_change"
    size_t SceneryReport::*count;
};
// In the dialog's order, every one of its conversions.
const std::vector<Conversion>& Conversions();

// Every conversion switched on.
SceneryOptions AllConversions();

// "0x0001ADB1"
std::string Hex32(uint32_t value);
// "1 byte", "143346 bytes"
std::string ByteCount(uint64_t bytes);
// What the chosen conversions changed or would change: "roads 464, Sphinx 1".
std::string Counts(const SceneryReport& report, const SceneryOptions& options);
// A file name as messages show it: an empty one as '', one that is not
// printable UTF-8 with \xHH for each byte that is not (PrintableName).
std::string Shown(const std::string& file);

} // namespace qmv::cli
