#pragma once

// Inner loops of the two checksums, shared by the stream functions and the
// encoder. Both are serial chains; DualChecksum runs one of each side by
// side so that the processor overlaps them.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qmv::detail {

inline uint32_t AddLowByte(uint32_t s, uint8_t b) {
    return (s & 0xFFFFFF00u) | uint8_t(s + b);
}

inline uint32_t FileStep(uint32_t s, uint8_t b) { return std::rotl(AddLowByte(s, b), 3); }
inline uint32_t DataStep(uint32_t s, uint8_t b) { return AddLowByte(std::rotl(s, 13), b); }

inline uint32_t FileChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s = FileStep(s, p[i]);
        s = FileStep(s, p[i + 1]);
        s = FileStep(s, p[i + 2]);
        s = FileStep(s, p[i + 3]);
    }
    for (; i < n; ++i)
        s = FileStep(s, p[i]);
    return s;
}

inline uint32_t DataChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s = DataStep(s, p[i]);
        s = DataStep(s, p[i + 1]);
        s = DataStep(s, p[i + 2]);
        s = DataStep(s, p[i + 3]);
    }
    for (; i < n; ++i)
        s = DataStep(s, p[i]);
    return s;
}

// FileChecksum over f[0..fn) and DataChecksum over d[0..dn), interleaved.
inline void DualChecksum(uint32_t& fs, const uint8_t* f, size_t fn, uint32_t& ds, const uint8_t* d,
                         size_t dn) {
    const size_t common = fn < dn ? fn : dn;
    uint32_t a = fs, b = ds;
    size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        a = FileStep(a, f[i]);
        b = DataStep(b, d[i]);
        a = FileStep(a, f[i + 1]);
        b = DataStep(b, d[i + 1]);
        a = FileStep(a, f[i + 2]);
        b = DataStep(b, d[i + 2]);
        a = FileStep(a, f[i + 3]);
        b = DataStep(b, d[i + 3]);
    }
    for (; i < common; ++i) {
        a = FileStep(a, f[i]);
        b = DataStep(b, d[i]);
    }
    fs = FileChecksumKernel(a, f + i, fn - i);
    ds = DataChecksumKernel(b, d + i, dn - i);
}

} // namespace qmv::detail
