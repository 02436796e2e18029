#include "savegame/SaveGame.h"

#include <algorithm>
#include <bit>

#include "platform/FileNames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qmv {

namespace {

// The low byte plus b, without a carry into bit 8. Both checksums are one
// chain of such additions and rotations; as a mask and a merge the addition
// is three dependent instructions, twice the chain's length.
inline uint32_t AddLowByte(uint32_t s, uint8_t b) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    asm("addb %1, %b0" : "+q"(s) : "qm"(b) : "cc");
    return s;
#else
    return (s & 0xFFFFFF00u) | uint8_t(s + b);
#endif
}

inline uint32_t FileStep(uint32_t s, uint8_t b) { return std::rotl(AddLowByte(s, b), 3); }
inline uint32_t DataStep(uint32_t s, uint8_t b) { return AddLowByte(std::rotl(s, 13), b); }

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

// The FileChecksum rounds, nine L at a time: L_i needs L_{i-9}, which the
// same register held nine steps before, and c_{i-1}, c_{i-2}, which the
// two steps before produced. L are kept without reducing them mod 256:
// only their bits 5 to 7 are read back, and the low byte at the end.
class FileRounds {
public:
    // Bytes taken one by one first: the rounds start with the L of the
    // nine bytes before and the c of the two before those.
    static constexpr size_t kLead = 18;

    // Takes the first kLead bytes at p one by one.
    FileRounds(uint32_t s, const uint8_t* p) {
        uint32_t l[kLead];
        for (size_t i = 0; i < kLead; ++i) {
            s = AddLowByte(s, p[i]);
            l[i] = s & 0xFFu;
            s = std::rotl(s, 3);
        }
        r0 = l[9], r1 = l[10], r2 = l[11], r3 = l[12], r4 = l[13], r5 = l[14], r6 = l[15], r7 = l[16], r8 = l[17];
        ca = p[16] + ((l[7] >> 5) & 7u);
        cb = p[17] + ((l[8] >> 5) & 7u);
    }

    // The nine bytes at p.
    void Nine(const uint8_t* p) {
        uint32_t cc;
        Step(r0, ca, cb, cc, p[0]);
        Step(r1, cb, cc, ca, p[1]);
        Step(r2, cc, ca, cb, p[2]);
        Step(r3, ca, cb, cc, p[3]);
        Step(r4, cb, cc, ca, p[4]);
        Step(r5, cc, ca, cb, p[5]);
        Step(r6, ca, cb, cc, p[6]);
        Step(r7, cb, cc, ca, p[7]);
        Step(r8, cc, ca, cb, p[8]);
    }

    // The sum after the bytes taken so far.
    uint32_t Sum() const {
        const uint32_t back[9] = {r8, r7, r6, r5, r4, r3, r2, r1, r0}; // L_{m-1} .. L_{m-9}
        uint32_t a = back[0] & 0xFFu;
        for (int k = 0; k < 8; ++k)
            a |= ((back[k + 1] >> 5) & 7u) << (8 + 3 * k);
        return std::rotl(a, 3);
    }

private:
    // r holds L_{i-9} and receives L_i; c2, c1 are c_{i-2}, c_{i-1}.
    static void Step(uint32_t& r, uint32_t c2, uint32_t c1, uint32_t& c0, uint8_t b) {
        c0 = b + ((r >> 5) & 7u);
        r = c0 + 8 * (c1 + 8 * c2);
    }

    uint32_t r0, r1, r2, r3, r4, r5, r6, r7, r8; // L of the last nine bytes, oldest first
    uint32_t ca, cb;                             // c of the last two bytes, older first
};

// DataChecksum looks at the data this much at a time: a stretch with many
// zero bytes skips them, one with few goes byte by byte.
constexpr size_t kStretch = 2048;
static_assert(kStretch % 64 == 0);
// Skipping takes a bit scan and a mispredicted branch now and then for
// each non-zero byte, against one step for every byte byte by byte, so it
// pays only where enough bytes are zero: a stretch whose non-zero bytes
// are more than kDenseEighths in eight, or a group of 64 with more than
// kDenseGroup, goes byte by byte. Measured on 1 MiB with the non-zero
// bytes at random: 35 % of them, 438 us skipping against 606 us byte by
// byte; from 40 % on, byte by byte after the masks, 8 % more.
constexpr size_t kDenseEighths = 3;
constexpr int kDenseGroup = 44;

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

// FileChecksum: the rounds take their first kLead bytes one by one, which
// inputs of 64 bytes or more hold.
static_assert(FileRounds::kLead < 64);

uint32_t FileChecksumOf(const uint8_t* data, size_t n, uint32_t seed) {
    if (n < 64)
        return FileChecksumBytewise(seed, data, n);
    FileRounds rounds(seed, data);
    size_t i = FileRounds::kLead;
    for (; i + 9 <= n; i += 9)
        rounds.Nine(data + i);
    return FileChecksumBytewise(rounds.Sum(), data + i, n - i);
}

// DataChecksum: a zero byte adds nothing, so its step is the rotation
// alone, and the rotations between two non-zero bytes merge into one.
uint32_t DataChecksumOf(const uint8_t* p, size_t n, uint32_t s) {
    size_t i = 0;
    while (i + 64 <= n) {
        const size_t stretch = std::min(kStretch, (n - i) / 64 * 64);
        uint64_t masks[kStretch / 64];
        size_t nonZero = 0;
        for (size_t g = 0; g < stretch / 64; ++g) {
            masks[g] = NonZeroMask64(p + i + 64 * g);
            nonZero += static_cast<size_t>(std::popcount(masks[g]));
        }
        if (nonZero * 8 > stretch * kDenseEighths) {
            s = DataChecksumBytewise(s, p + i, stretch);
        } else {
            for (size_t g = 0; g < stretch / 64; ++g) {
                const uint64_t mask = masks[g];
                if (std::popcount(mask) > kDenseGroup)
                    s = DataChecksumBytewise(s, p + i + 64 * g, 64);
                else if (mask != 0)
                    s = DataGroup(s, p + i + 64 * g, mask);
            }
        }
        i += stretch;
    }
    return DataChecksumBytewise(s, p + i, n - i);
}

// Each checksum is one chain of dependent steps, so a processor running
// one leaves most of its units idle: side by side the two take little
// longer than the longer one alone. Nine bytes of the body in one round
// beside nine of the data byte by byte (skipping zeros here costs more in
// mispredicted branches than it saves); whichever input is longer
// finishes on its own.
void BothChecksumsOf(const uint8_t* data, size_t dataSize, uint32_t& dataSum, const uint8_t* body, size_t bodySize,
                     uint32_t& fileSum) {
    const size_t common = std::min(dataSize, bodySize);
    if (common < 64) {
        dataSum = DataChecksumOf(data, dataSize);
        fileSum = FileChecksumOf(body, bodySize, fileSum);
        return;
    }
    uint32_t d = DataChecksumBytewise(49, data, FileRounds::kLead);
    FileRounds rounds(fileSum, body);
    size_t i = FileRounds::kLead;
    for (; i + 9 <= common; i += 9) {
        rounds.Nine(body + i);
        d = DataChecksumBytewise(d, data + i, 9);
    }
    dataSum = DataChecksumOf(data + i, dataSize - i, d);
    fileSum = FileChecksumOf(body + i, bodySize - i, rounds.Sum());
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
