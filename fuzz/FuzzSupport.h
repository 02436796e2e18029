#pragma once

// What the fuzz targets share: a check that stays on in release builds, and
// the map walk written the slow way, element copy and write-back as the
// format describes them, to compare the fast walk with.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scenery/Scenery.h"

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace qmv::fuzz {

using Bytes = std::vector<uint8_t>;

inline SceneryOptions OptionsFrom(uint8_t bits) {
    return SceneryOptions{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

struct ReferenceResult {
    bool complete = false;
    size_t end = 0;
    size_t roads = 0, sphinxes = 0, mineShafts = 0, repairs = 0;
    // Start of every element of the map, in walk order.
    std::vector<size_t> elements;
};

// Walks the map of data; when every tile is there, applies the conversions
// in place. An incomplete map is left as it was.
inline ReferenceResult ReferenceConvert(Bytes& data, const SceneryOptions& o) {
    ReferenceResult r;
    size_t pos = 16;
    for (int tile = 0; tile < 128 * 128; ++tile) {
        for (;;) {
            if (pos + 8 > data.size())
                return ReferenceResult{};
            r.elements.push_back(pos);
            const bool last = (data[pos + 1] >> 4) == 8;
            pos += 8;
            if (last)
                break;
        }
    }
    r.complete = true;
    r.end = pos;
    for (size_t p : r.elements) {
        uint8_t e[8];
        for (int k = 0; k < 8; ++k)
            e[k] = data[p + size_t(k)];
        const int kind = e[0] & 0x3C;
        if (kind == 0x04) {
            const int high = e[6] >> 4;
            if (o.MakeRoads && e[4] == 0x10 && (high == 3 || high == 6 || high == 9 || high == 12)) {
                e[4] = 0x40;
                for (int k = 0; k < 8; ++k)
                    data[p + size_t(k)] = e[k];
                ++r.roads;
            }
            if (o.RepairVandalism && (e[5] & 0x0F) > 7) {
                e[5] = uint8_t((e[5] & 0xF0) + ((e[5] & 0x0F) - 7));
                data[p + 5] = e[5];
                ++r.repairs;
            }
        } else if (kind == 0x18) {
            if (e[4] == 2 && o.SphinxToHouse) {
                data[p + 4] = 3;
                ++r.sphinxes;
            } else if (e[4] == 9 && o.MineShaftToHouse) {
                data[p + 4] = 1;
                ++r.mineShafts;
            }
        }
    }
    return r;
}

inline bool SameCounts(const SceneryReport& a, const ReferenceResult& b) {
    return a.Roads == b.roads && a.Sphinxes == b.sphinxes && a.MineShafts == b.mineShafts && a.Repairs == b.repairs;
}

} // namespace qmv::fuzz
