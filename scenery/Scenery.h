#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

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

// An element as a little-endian number, byte i in bits 8i to 8i + 7: every
// rule below and every kernel read it so.
inline uint64_t LoadElement(const uint8_t* e) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(e[i]) << (8 * i);
    return v;
}
inline void StoreElement(uint8_t* e, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        e[i] = uint8_t(v >> (8 * i));
}
constexpr uint64_t AtByte(int i, uint64_t bits) { return bits << (8 * i); }

// What one conversion looks for in an element and what it makes of it, as
// data, so that the portable walk, the wide kernel and the park map all
// follow the same rule.
struct ElementRule {
    // It applies where (element & mask) == value and the nibble from bit
    // nibbleAt is one of those set in nibbles.
    uint64_t mask = 0;
    uint64_t value = 0;
    unsigned nibbleAt = 0;
    uint16_t nibbles = 0xFFFF;
    // What it makes of it: the bits of clear replaced by those of set, then
    // subtract taken off, which the test keeps from borrowing.
    uint64_t clear = 0;
    uint64_t set = 0;
    uint64_t subtract = 0;

    constexpr bool Applies(uint64_t e) const {
        // & rather than &&: no branch for the park map's walk to miss.
        return ((e & mask) == value) & (((nibbles >> ((e >> nibbleAt) & 0x0F)) & 1) != 0);
    }
    constexpr uint64_t Changed(uint64_t e) const { return ((e & ~clear) | set) - subtract; }
};

inline constexpr uint64_t kKindBits = 0x3C;

// A path of byte 4 0x10 whose byte 6 has a high nibble of 3, 6, 9 or 12
// gets byte 4 0x40.
inline constexpr ElementRule kRoadRule{.mask = kKindBits | AtByte(4, 0xFF),
                                       .value = kKindPath | AtByte(4, 0x10),
                                       .nibbleAt = 52,
                                       .nibbles = 1 << 3 | 1 << 6 | 1 << 9 | 1 << 12,
                                       .clear = AtByte(4, 0xFF),
                                       .set = AtByte(4, 0x40)};
// Kind 0x18 with byte 4 2 (the Sphinx) gets 3.
inline constexpr ElementRule kSphinxRule{.mask = kKindBits | AtByte(4, 0xFF),
                                         .value = kKindScenery | AtByte(4, kSphinx),
                                         .clear = AtByte(4, 0xFF),
                                         .set = AtByte(4, 3)};
// Kind 0x18 with byte 4 9 (the mine shaft) gets 1.
inline constexpr ElementRule kMineShaftRule{.mask = kKindBits | AtByte(4, 0xFF),
                                            .value = kKindScenery | AtByte(4, kMineShaft),
                                            .clear = AtByte(4, 0xFF),
                                            .set = AtByte(4, 1)};
// A path whose byte 5 has a low nibble of 8 to 15 gets 7 less there.
inline constexpr ElementRule kRepairRule{
    .mask = kKindBits, .value = kKindPath, .nibbleAt = 40, .nibbles = 0xFF00, .subtract = AtByte(5, 7)};

// A conversion as the walk knows it: the option that switches it on, the
// count it adds to and its rule.
struct SceneryConversion {
    bool SceneryOptions::*option;
    size_t SceneryReport::*count;
    ElementRule rule;
};

// Every conversion, in the Edit Scenery dialog's order; description/
// Conversions.cpp gives each its words, row for row. Every rule is tested
// on the element as read and the changes made in this order, so a rule
// must not change what another tests (tests/scenery checks that).
inline constexpr SceneryConversion kSceneryConversions[] = {
    {&SceneryOptions::MakeRoads, &SceneryReport::Roads, kRoadRule},
    {&SceneryOptions::SphinxToHouse, &SceneryReport::Sphinxes, kSphinxRule},
    {&SceneryOptions::MineShaftToHouse, &SceneryReport::MineShafts, kMineShaftRule},
    {&SceneryOptions::RepairVandalism, &SceneryReport::Repairs, kRepairRule},
};
inline constexpr size_t kConversionCount = std::size(kSceneryConversions);

// Every conversion switched on.
inline constexpr SceneryOptions kAllConversions = [] {
    SceneryOptions all;
    for (const SceneryConversion& c : kSceneryConversions)
        all.*c.option = true;
    return all;
}();

// Whether any of the options is set.
constexpr bool AnyConversion(const SceneryOptions& options) {
    for (const SceneryConversion& c : kSceneryConversions)
        if (options.*c.option)
            return true;
    return false;
}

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
