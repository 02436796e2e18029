#pragma once

#include <cstdint>

#include "sample/ParkBuilder.h"

namespace qmv::sample {

// A small synthetic park with a complete map: a ring of double wide tarmac
// (road conversion), a cross path of another shape, vandalized stretches,
// one Sphinx, a few mine shafts and other scenery. Where things stand
// follows the seed; the same seed always gives the same park, whatever
// compiler built the program.
SavedGameBuilder BuildSamplePark(uint32_t seed);

} // namespace qmv::sample
