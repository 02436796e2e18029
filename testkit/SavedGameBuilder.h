#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample/ParkBuilder.h"

namespace qmv::testkit {

// The builder is shared with sv4tool's sample park.
using sample::Element;
using sample::EncodeBytes;
using sample::PathElement;
using sample::PlainElement;
using sample::SavedGameBuilder;
using sample::SceneryElement;

// Decodes a file's bytes as the program does.
std::vector<uint8_t> DecodeBytes(const std::vector<uint8_t>& coded);

// A park of roughly the wanted decoded size: one to four elements per tile
// (paths, the Sphinx, mine shafts, vandalized paths, other scenery), then
// park data mixing zero runs, repeated records and noise. Deterministic for
// a seed, whatever compiler built it.
SavedGameBuilder RealisticPark(size_t decodedSize, uint32_t seed = 1);

// A park with work for every conversion, one element a tile: that many
// paths to make roads, Sphinxes, mine shafts and vandalized paths.
SavedGameBuilder ParkToConvert(int roads, int sphinxes, int mineShafts, int repairs);

} // namespace qmv::testkit
