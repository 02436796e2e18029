#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Cpu.h"
#include "platform/MemoryStream.h"

namespace qmv {

struct SceneryOptions {
    bool MakeRoads = false;
    bool SphinxToHouse = false;
    bool MineShaftToHouse = false;
    bool RepairVandalism = false;
};

// What one walk over the map found or changed.
struct SceneryReport {
    // False when the data ends before the last element of the last tile;
    // nothing is changed then.
    bool MapComplete = false;
    // Byte just past the last element of the last tile (when complete).
    size_t MapEnd = 0;
    size_t Roads = 0;
    size_t Sphinxes = 0;
    size_t MineShafts = 0;
    size_t Repairs = 0;
};

inline constexpr size_t kMapStart = 16;
inline constexpr int kMapSide = 128;
inline constexpr int kMapTiles = kMapSide * kMapSide;
inline constexpr size_t kElementSize = 8;
inline constexpr uint8_t kKindPath = 0x04;
inline constexpr uint8_t kKindScenery = 0x18;
inline constexpr uint8_t kSphinx = 2;
inline constexpr uint8_t kMineShaft = 9;

inline uint8_t ElementKind(const uint8_t* e) { return e[0] & 0x3C; }
inline bool IsLastOfTile(const uint8_t* e) { return (e[1] >> 4) == 8; }

// The tests of the four conversions, on one element.
inline bool RoadApplies(const uint8_t* e) {
    const int high = e[6] >> 4;
    return ElementKind(e) == kKindPath && e[4] == 0x10 &&
           (high == 3 || high == 6 || high == 9 || high == 12);
}
inline bool RepairApplies(const uint8_t* e) { return ElementKind(e) == kKindPath && (e[5] & 0x0F) > 7; }
inline bool SphinxApplies(const uint8_t* e) { return ElementKind(e) == kKindScenery && e[4] == kSphinx; }
inline bool MineShaftApplies(const uint8_t* e) { return ElementKind(e) == kKindScenery && e[4] == kMineShaft; }

// Calls visit(tile, element) for every element of the 16,384 tiles, row by
// row, and returns the end of the map, or 0 when the data ends first. Never
// reads past size.
template <class Visit>
size_t WalkMap(const uint8_t* data, size_t size, Visit&& visit) {
    size_t pos = kMapStart;
    for (int tile = 0; tile < kMapTiles; ++tile) {
        for (;;) {
            if (size < kElementSize || pos > size - kElementSize)
                return 0;
            const uint8_t* e = data + pos;
            visit(tile, e);
            pos += kElementSize;
            if (IsLastOfTile(e))
                break;
        }
    }
    return pos;
}

// Applies the chosen conversions to the park map of the decoded data, in
// place. When the map is incomplete it changes nothing. The kernels are
// those of this processor unless a caller chooses others.
SceneryReport ConvertScenery(MemoryStream& WorkStream, const SceneryOptions& options,
                             KernelFlags kernels = ProcessorKernels());

// Counts what ConvertScenery would change, changing nothing.
SceneryReport SurveyScenery(const uint8_t* data, size_t size, const SceneryOptions& options,
                            KernelFlags kernels = ProcessorKernels());

} // namespace qmv
