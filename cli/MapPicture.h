#pragma once

#include <cstdint>
#include <vector>

#include "document/ParkMap.h"

namespace qmv::cli {

// The picture as a PNG file's bytes, with the pixels' own channels.
std::vector<uint8_t> EncodePng(const MapImage& image);

} // namespace qmv::cli
