#pragma once

// Bits of text that several commands print.

#include <cstdint>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "document/Details.h"
#include "scenery/Scenery.h"

namespace qmv::cli {

// A file name as messages show it: an empty one as ''.
std::string Shown(const std::string& file);

} // namespace qmv::cli
