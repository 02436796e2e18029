#pragma once

// Inner loops of the two checksums, shared by the stream functions and the
// encoder. Each kernel continues a sum: s is the sum so far and the result
// is the sum after the n bytes at p.
//
// Both checksums are serial chains of one byte addition and one rotation,
// so the byte-by-byte loop waits two cycles for every byte. The kernels
// reorganise the chains without changing a result:
//
// - FileChecksum. With L_i the low byte just after byte i was added, one
//   step is L_i = 8 L_{i-1} + (L_{i-9} >> 5) + b_i (mod 256), the rotation
//   feeding three high bits back nine steps later. As 8^3 = 0 mod 256 this
//   unrolls to L_i = c_i + 8 c_{i-1} + 64 c_{i-2} with
//   c_i = b_i + (L_{i-9} >> 5): nine consecutive L need nothing from each
//   other but c, so the processor works on several at once.
// - DataChecksum. A zero byte adds nothing: its step is the rotation alone,
//   and the rotations between two non-zero bytes merge into one.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qmv::detail {

inline uint32_t AddLowByte(uint32_t s, uint8_t b) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    // One byte-wide add: the compiler would otherwise mask and merge in
    // three dependent instructions.
    asm("addb %1, %b0" : "+q"(s) : "qm"(b) : "cc");
    return s;
#else
    return (s & 0xFFFFFF00u) | uint8_t(s + b);
#endif
}

inline uint32_t FileStep(uint32_t s, uint8_t b) { return std::rotl(AddLowByte(s, b), 3); }
inline uint32_t DataStep(uint32_t s, uint8_t b) { return AddLowByte(std::rotl(s, 13), b); }

// The definitions, one byte at a time; the fast kernels fall back on them
// for short inputs and tails.
inline uint32_t FileChecksumBytewise(uint32_t s, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        s = FileStep(s, p[i]);
    return s;
}
inline uint32_t DataChecksumBytewise(uint32_t s, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        s = DataStep(s, p[i]);
    return s;
}

uint32_t FileChecksumKernel(uint32_t s, const uint8_t* p, size_t n);
uint32_t DataChecksumKernel(uint32_t s, const uint8_t* p, size_t n);

// The kernels DataChecksumKernel chooses from, by what the processor can
// do; the compacting one needs AVX-512 with byte compression
// (HasCompactingKernel), and is the groups kernel elsewhere.
uint32_t DataChecksumGroups(uint32_t s, const uint8_t* p, size_t n);
// By the low bytes, for data with few zero bytes; the extracting one needs
// BMI1 (HasBitFieldExtract), and DataChecksumDense picks by it.
uint32_t DataChecksumDense(uint32_t s, const uint8_t* p, size_t n);
uint32_t DataChecksumDensePortable(uint32_t s, const uint8_t* p, size_t n);
uint32_t DataChecksumDenseExtract(uint32_t s, const uint8_t* p, size_t n);
bool HasCompactingKernel();
uint32_t DataChecksumCompacting(uint32_t s, const uint8_t* p, size_t n);

// DataChecksum of n data bytes and FileChecksum of m body bytes, each from
// its start value. Where the compacting kernel runs, the two chains share
// one loop, so that one is worked on while the other waits.
void BothChecksums(const uint8_t* data, size_t n, const uint8_t* body, size_t m, uint32_t& dataSum,
                   uint32_t& fileSum);

} // namespace qmv::detail
