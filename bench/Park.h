#pragma once

// The park the benchmarks measure: 16 bytes, the 16,384 tiles with one to
// four elements each, the rest of a fixed map area zero, then park data
// mixing zero runs, repeated records and noise.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qmv::bench {

struct Park {
    std::vector<uint8_t> decoded; // inner value as the encoder leaves it
    std::vector<uint8_t> coded;   // the file as the program writes it
};

// Room for three elements per tile: parks use fewer, and the game keeps the
// unused part of its element pool as zeros.
inline constexpr size_t kMapArea = 16 + 16384 * 3 * 8;

Park MakePark(size_t decodedSize, uint32_t seed = 2024);

// The same park, built once per size for the whole process.
const Park& CachedPark(size_t decodedSize);

// Data of other shapes, coded as the program codes it (no map: for the
// codec only).
// Runs and literals of 40 to 125 bytes, about half each: long blocks.
Park MakeLongBlocks(size_t decodedSize, uint32_t seed = 2024);
// Zero runs, short runs, repeated records and random bytes, mixed.
Park MakeNoisy(size_t decodedSize, uint32_t seed = 2024);
// A small park, as large as a sample park: one element on most tiles, two
// on some, then park data. Below kMapArea, where MakePark has no room.
Park MakeSmallPark(size_t decodedSize, uint32_t seed = 2024);
// 8-byte records like map elements, each byte taking one of few values.
Park MakeRecords(size_t decodedSize, uint32_t seed = 2024);
// Zero runs of 2 to 20 bytes between single non-zero bytes.
Park MakeSparse(size_t decodedSize, uint32_t seed = 2024);
// Runs and literals of 40 to 125 bytes in turn, the literals' bytes at
// random, so that two equal neighbours split a literal now and then.
Park MakeMixedLong(size_t decodedSize, uint32_t seed = 2024);

} // namespace qmv::bench
