#pragma once

// What sv4tool info prints for a file, which the page shows as its details,
// and the small pieces of text it is made of, which sv4tool's other
// commands print too.

#include <cstdint>
#include <string>

#include "document/Inspect.h"
#include "scenery/Scenery.h"

namespace qmv {

// "0x0001ADB1"
std::string Hex32(uint32_t value);
// "1 byte", "143346 bytes"
std::string ByteCount(uint64_t bytes);
// What the chosen conversions changed or would change: "roads 464, Sphinx 1".
std::string Counts(const SceneryReport& report, const SceneryOptions& options);

// The lines of sv4tool info for a file of this name.
std::string InfoText(const std::string& file, const FileFacts& facts);

} // namespace qmv
