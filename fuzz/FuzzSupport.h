#pragma once

// What the fuzz targets share: a check that stays on in release builds, and
// the map walk written the slow way, element copy and write-back as the
// format describes them, to compare the fast walk with.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Picks the inputs that are also tried at length, one in kLongOneIn of
// any kind (FNV-1a).
inline constexpr uint32_t kLongOneIn = 256;
inline uint32_t Fingerprint(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// The bytes given, over and over, cut at length.
inline Bytes Repeated(const Bytes& unit, size_t length) {
    Bytes out(length);
    if (unit.empty() || length == 0)
        return out;
    size_t filled = std::min(unit.size(), length);
    std::memcpy(out.data(), unit.data(), filled);
    while (filled < length) {
        const size_t more = std::min(filled, length - filled);
        std::memcpy(out.data() + filled, out.data(), more);
        filled += more;
    }
    return out;
}

// True when the stream holds exactly these bytes.
inline bool Holds(const MemoryStream& s, const Bytes& b) {
    return s.Size() == static_cast<int64_t>(b.size()) && (b.empty() || std::memcmp(s.Data(), b.data(), b.size()) == 0);
}

inline bool Same(const MemoryStream& a, const MemoryStream& b) {
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), size_t(a.Size())) == 0);
}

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

// Walks the map of data into r, whose storage is reused from one input to
// the next; when every tile is there, applies the conversions in place. An
// incomplete map is left as it was.
inline void ReferenceConvert(uint8_t* data, size_t size, const SceneryOptions& o, ReferenceResult& r) {
    r.complete = false;
    r.end = r.roads = r.sphinxes = r.mineShafts = r.repairs = 0;
    r.elements.clear();
    size_t pos = 16;
    for (int tile = 0; tile < 128 * 128; ++tile) {
        for (;;) {
            if (pos + 8 > size) {
                r.elements.clear();
                return;
            }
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
}

// How much the byte-by-byte decoder would give for in, without decoding.
inline uint64_t DecodedSize(const Bytes& in) {
    uint64_t out = 0;
    const int64_t size = int64_t(in.size());
    for (int64_t pos = 0; pos < size - 4;) {
        const auto c = static_cast<int8_t>(in[size_t(pos)]);
        out += c >= 0 ? uint64_t(c) + 1 : uint64_t(1 - c);
        pos += c >= 0 ? int64_t(c) + 2 : 2;
    }
    return out;
}

// A whole park map takes 128 KB and more; data the fuzzers build larger
// than this many whole maps only costs time.
inline constexpr size_t kMostData = 3 * (16 + 128 * 128 * 8);

// Run-length blocks as saved games code them (a control byte c up to
// 0x7F: the c + 1 bytes that follow; else the next byte 257 - c times),
// expanded into out while any byte is left; a literal cut short keeps what
// there is. False, out undefined, when they would expand to more than most
// bytes. Lets a small input describe a whole map.
inline bool Expand(const uint8_t* in, size_t n, Bytes& out, size_t most) {
    size_t size = 0;
    for (size_t pos = 0; pos < n;) {
        const uint8_t c = in[pos];
        if (c < 0x80) {
            const size_t take = std::min<size_t>(size_t(c) + 1, n - pos - 1);
            size += take;
            pos += 1 + take;
        } else {
            size += pos + 1 < n ? 257 - size_t(c) : 0;
            pos += 2;
        }
        if (size > most)
            return false;
    }
    out.resize(size);
    uint8_t* o = out.data();
    for (size_t pos = 0; pos < n;) {
        const uint8_t c = in[pos];
        if (c < 0x80) {
            const size_t take = std::min<size_t>(size_t(c) + 1, n - pos - 1);
            std::memcpy(o, in + pos + 1, take);
            o += take;
            pos += 1 + take;
        } else {
            if (pos + 1 < n) {
                std::memset(o, in[pos + 1], 257 - size_t(c));
                o += 257 - size_t(c);
            }
            pos += 2;
        }
    }
    return true;
}

inline bool SameCounts(const SceneryReport& a, const ReferenceResult& b) {
    return a.Roads == b.roads && a.Sphinxes == b.sphinxes && a.MineShafts == b.mineShafts && a.Repairs == b.repairs;
}

} // namespace qmv::fuzz
