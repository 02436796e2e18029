#include "savegame/ChecksumKernels.h"
#include "savegame/SaveGame.h"

#include <cstring>

#include "platform/FileNames.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define QMV_X86_KERNELS 1
#endif

namespace qmv {

namespace detail {

namespace {

// Bit k set when byte k of the 64 at p is not zero.
inline uint64_t NonZeroMask64(const uint8_t* p) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t z = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        z |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * k);
    }
    return ~z;
#else
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        m |= uint64_t(p[k] != 0) << k;
    return m;
#endif
}

// State of the FileChecksum before byte m, from L_{m-1} .. L_{m-9}; l(k)
// gives L_{m-1-k}.
template <class LowByte>
uint32_t FileStateFrom(LowByte l) {
    uint32_t a = l(0) & 0xFFu;
    for (int k = 0; k < 8; ++k)
        a |= ((l(k + 1) >> 5) & 7u) << (8 + 3 * k);
    return std::rotl(a, 3);
}

#if QMV_X86_KERNELS
// Eight L per round in 16-bit lanes. L are kept without reducing mod 256:
// only their bits 5 to 7 are read back, and the low byte at the end.
__attribute__((target("ssse3"))) uint32_t FileChecksumSsse3(uint32_t s, const uint8_t* p, size_t n) {
    alignas(16) uint16_t lanes[16];
    // The first 16 steps one by one, keeping their L.
    for (int i = 0; i < 16; ++i) {
        s = AddLowByte(s, p[i]);
        lanes[i] = uint16_t(s & 0xFF);
        s = std::rotl(s, 3);
    }
    __m128i older = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));    // L_{k-16} .. L_{k-9}
    __m128i newer = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8)); // L_{k-8} .. L_{k-1}
    const __m128i zero = _mm_setzero_si128();
    const __m128i m07 = _mm_set1_epi16(0x07), m38 = _mm_set1_epi16(0x38), mC0 = _mm_set1_epi16(0xC0);
    // Bits 5 to 7 of L_{j-9}, L_{j-10} and L_{j-11}, placed where c_j,
    // 8 c_{j-1} and 64 c_{j-2} (mod 256) take them: disjoint bits 0-2, 3-5, 6-7.
    auto a9 = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 5), m07); };
    auto a10 = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 2), m38); };
    auto a11 = [&](__m128i v) { return _mm_and_si128(_mm_slli_epi16(v, 1), mC0); };
    __m128i o9 = a9(older), o10 = a10(older), o11 = a11(older);
    size_t k = 16;
    for (; k + 8 <= n; k += 8) {
        const __m128i b0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero);
        const __m128i b1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k - 1)), zero);
        const __m128i b2 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k - 2)), zero);
        const __m128i bytes = _mm_add_epi16(b0, _mm_add_epi16(_mm_slli_epi16(b1, 3), _mm_slli_epi16(b2, 6)));
        const __m128i n9 = a9(newer), n10 = a10(newer), n11 = a11(newer);
        const __m128i fed = _mm_or_si128(_mm_alignr_epi8(n9, o9, 14),
                                         _mm_or_si128(_mm_alignr_epi8(n10, o10, 12), _mm_alignr_epi8(n11, o11, 10)));
        const __m128i l = _mm_add_epi16(bytes, fed);
        o9 = n9;
        o10 = n10;
        o11 = n11;
        newer = l;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), newer);
    // o9 holds bits 5-7 of the group before, enough for the state.
    alignas(16) uint16_t before[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(before), o9);
    s = FileStateFrom([&](int back) -> uint32_t {
        return back < 8 ? lanes[15 - back] : uint32_t(before[15 - back]) << 5;
    });
    return FileChecksumBytewise(s, p + k, n - k);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// The portable form of the same rounds, one L at a time.
uint32_t FileChecksumUnrolled(uint32_t s, const uint8_t* p, size_t n) {
    uint8_t l[16]; // L_{i-16} .. L_{i-1}, ring indexed by i mod 16
    for (size_t i = 0; i < 16; ++i) {
        s = AddLowByte(s, p[i]);
        l[i] = uint8_t(s);
        s = std::rotl(s, 3);
    }
    auto c = [&](size_t i) { return uint32_t(p[i]) + (uint32_t(l[(i - 9) & 15]) >> 5); };
    size_t i = 16;
    for (; i < n; ++i)
        l[i & 15] = uint8_t(c(i) + 8 * c(i - 1) + 64 * c(i - 2));
    return FileStateFrom([&](int back) -> uint32_t { return l[(i - 1 - size_t(back)) & 15]; });
}

// 13 x 64 is a multiple of 32: 64 zero bytes leave the sum as it was.
static_assert((13 * 64) % 32 == 0);

// Runs the non-zero bytes of one 64-byte group; mask has bit k set when
// byte k is not zero.
inline uint32_t DataGroup(uint32_t s, const uint8_t* p, uint64_t mask) {
    int last = -1;
    while (mask != 0) {
        const int k = std::countr_zero(mask);
        s = AddLowByte(std::rotl(s, 13 * (k - last)), p[k]);
        last = k;
        mask &= mask - 1;
    }
    return std::rotl(s, 13 * (63 - last));
}

} // namespace

uint32_t FileChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    if (n < 64)
        return FileChecksumBytewise(s, p, n);
#if QMV_X86_KERNELS
    if (HasSsse3())
        return FileChecksumSsse3(s, p, n);
#endif
    return FileChecksumUnrolled(s, p, n);
}

uint32_t DataChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const uint64_t mask = NonZeroMask64(p + i);
        if (mask != 0)
            s = DataGroup(s, p + i, mask);
    }
    return DataChecksumBytewise(s, p + i, n - i);
}

void DualChecksum(uint32_t& fs, const uint8_t* f, size_t fn, uint32_t& ds, const uint8_t* d, size_t dn) {
    fs = FileChecksumKernel(fs, f, fn);
    ds = DataChecksumKernel(ds, d, dn);
}

} // namespace detail

uint32_t FileChecksumOf(const uint8_t* data, size_t n, uint32_t seed) {
    return detail::FileChecksumKernel(seed, data, n);
}

uint32_t DataChecksumOf(const uint8_t* data, size_t n, uint32_t seed) {
    return detail::DataChecksumKernel(seed, data, n);
}

uint32_t FileChecksum(MemoryStream& stream) {
    const uint32_t sum = FileChecksumOf(stream.Data(), static_cast<size_t>(stream.Size()));
    stream.SetPosition(stream.Size());
    return sum;
}

uint32_t DataChecksum(MemoryStream& stream) {
    const int64_t covered = stream.Size() - 4;
    if (covered <= 0) {
        stream.SetPosition(0);
        return 49;
    }
    const uint32_t sum = DataChecksumOf(stream.Data(), static_cast<size_t>(covered));
    stream.SetPosition(covered);
    return sum;
}

bool HasTD4Extension(std::string_view fileName) {
    const std::string_view ext = ExtractFileExt(fileName);
    if (ext.size() < 4)
        return false;
    // Only ASCII letters can upper-case to "TD4", so ASCII rules suffice.
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    return upper(ext[1]) == 'T' && upper(ext[2]) == 'D' && ext[3] == '4';
}

uint32_t TrailerAddend(std::string_view fileName, uint32_t innerValue) {
    if (HasTD4Extension(fileName))
        return kAddendTD4;
    return innerValue == 0 ? kAddendZeroInner : kAddendNonZeroInner;
}

} // namespace qmv
