#pragma once

// Bits of text that several commands print.

#include <cstdint>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "scenery/Scenery.h"

namespace qmv::cli {

// "0x0001ADB1"
std::string Hex32(uint32_t value);
// "1 byte", "143346 bytes"
std::string ByteCount(uint64_t bytes);
// What the chosen conversions changed or would change: "roads 464, Sphinx 1".
std::string Counts(const SceneryReport& report, const SceneryOptions& options);
// A file name as messages show it: an empty one as ''.
std::string Shown(const std::string& file);

} // namespace qmv::cli
