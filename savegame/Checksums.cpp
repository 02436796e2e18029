#include "savegame/ChecksumKernels.h"
#include "savegame/SaveGame.h"

#include <cstring>

#include "platform/Cpu.h"
#include "platform/FileNames.h"
#include "platform/WideKernels.h"

#include <algorithm>
#include <array>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// The FileChecksum rounds, nine L at a time: L_i needs L_{i-9}, which the
// same register held nine steps before, and c_{i-1}, c_{i-2}, which the
// two steps before produced. L are kept without reducing them mod 256:
// only their bits 5 to 7 are read back, and the low byte at the end.
class FileRounds {
public:
    static constexpr size_t kLead = 18; // bytes taken one by one first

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

// DataChecksum by its low bytes. With L_i the low byte just after byte i
// was added, the rotation by 13 brings bits of L_{i-2}, L_{i-3} and L_{i-5}
// back into the low byte: L_i = b_i + (L_{i-2} >> 6) + 128 (L_{i-3} & 1)
// + 4 ((L_{i-5} >> 1) & 31), mod 256, the three parts in bits of their own.
// As 128 L_{i-3} = 128 (b_{i-3} + (L_{i-5} >> 6)) mod 256, this is
//   L_i = B_i + (L_{i-2} >> 6) + (2 L_{i-5} & 0xFC),  B_i = b_i + 128 b_{i-3},
// and the chain waits for L_{i-2} only: a bit-field extract and an add for
// every two bytes, where the definition waits a rotation and an add for
// every one. The last five L hold the whole 32-bit sum.
class DenseRounds {
public:
    static constexpr size_t kLead = 5; // bytes taken one by one first
    // B is made this many bytes at a time, 16 by 16; a multiple of 5, so
    // that the rounds' registers stand where they started after each.
    static constexpr size_t kPiece = 2000;
    static_assert(kPiece % 5 == 0 && kPiece % 16 == 0);

    // Takes the first kLead bytes at p one by one.
    DenseRounds(uint32_t s, const uint8_t* p) {
        uint32_t l[kLead];
        for (size_t i = 0; i < kLead; ++i) {
            s = DataStep(s, p[i]);
            l[i] = s & 0xFFu;
        }
        r0 = l[0], r1 = l[1], r2 = l[2], r3 = l[3], r4 = l[4];
    }

    // Takes the len bytes from p + at on (at >= 3, len a multiple of 5).
    template <bool kExtract> QMV_FORCE_INLINE void Piece(const uint8_t* p, size_t at, size_t len) {
        alignas(16) uint8_t b[kPiece];
        size_t k = 0;
#if defined(__SSE2__)
        // 128 b_{i-3} mod 256 is bit 0 of b_{i-3} moved to bit 7.
        const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
        for (; k + 16 <= len; k += 16) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + k));
            const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + k - 3));
            _mm_store_si128(reinterpret_cast<__m128i*>(b + k),
                            _mm_xor_si128(now, _mm_and_si128(_mm_slli_epi16(back, 7), top)));
        }
#endif
        for (; k < len; ++k)
            b[k] = static_cast<uint8_t>(p[at + k] + (p[at + k - 3] << 7));
        for (k = 0; k < len; k += 5) {
            Step<kExtract>(r0, r3, b[k]);
            Step<kExtract>(r1, r4, b[k + 1]);
            Step<kExtract>(r2, r0, b[k + 2]);
            Step<kExtract>(r3, r1, b[k + 3]);
            Step<kExtract>(r4, r2, b[k + 4]);
        }
    }

    // The sum after the bytes taken so far.
    uint32_t Sum() const {
        // L_{m-1} .. L_{m-5}, newest first.
        const uint32_t l1 = r4 & 0xFFu, l2 = r3 & 0xFFu, l3 = r2 & 0xFFu, l4 = r1 & 0xFFu, l5 = r0 & 0xFFu;
        return l1 | ((l4 >> 1) & 31u) << 8 | l2 << 13 | ((l5 >> 1) & 31u) << 21 | (l3 & 63u) << 26;
    }

private:
    // r holds L_{i-5} and receives L_i; back2 is L_{i-2}. L are kept without
    // reducing them mod 256: only their bits 1 to 7 are read back, and the
    // low byte at the end.
    template <bool kExtract> static QMV_FORCE_INLINE void Step(uint32_t& r, uint32_t back2, uint32_t b) {
        uint32_t early = b + ((r + r) & 0xFCu);
#if defined(__GNUC__) || defined(__clang__)
        // Keeps the compiler from moving the late add in front of the
        // early ones, onto the chain.
        asm("" : "+r"(early));
#endif
        r = early + Top2<kExtract>(back2);
    }

    template <bool kExtract> static QMV_FORCE_INLINE uint32_t Top2(uint32_t l) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        if constexpr (kExtract) {
            // One instruction on the chain instead of a shift and a mask;
            // only where HasBitFieldExtract says the processor has it.
            uint32_t t;
            asm("bextr %2, %1, %0" : "=r"(t) : "r"(l), "r"(uint32_t(2 << 8 | 6)));
            return t;
        }
#endif
        return (l >> 6) & 3u;
    }

    uint32_t r0, r1, r2, r3, r4; // L of the last five bytes, oldest first
};

template <bool kExtract> QMV_FORCE_INLINE uint32_t DenseBody(uint32_t s, const uint8_t* p, size_t n) {
    if (n < 64)
        return DataChecksumBytewise(s, p, n);
    DenseRounds rounds(s, p);
    size_t i = DenseRounds::kLead;
    while (n - i >= 5) {
        const size_t len = std::min(DenseRounds::kPiece, (n - i) / 5 * 5);
        rounds.Piece<kExtract>(p, i, len);
        i += len;
    }
    return DataChecksumBytewise(rounds.Sum(), p + i, n - i);
}

// The kernels that skip zero bytes look at the data this much at a time
// and take a stretch with few zeros by the low bytes instead.
constexpr size_t kDenseStretch = 2048;
static_assert(kDenseStretch % 64 == 0);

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

// The rounds take their first kLead bytes one by one: inputs of 64 bytes or
// more hold them.
static_assert(FileRounds::kLead < 64);

uint32_t FileChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    if (n < 64)
        return FileChecksumBytewise(s, p, n);
    FileRounds rounds(s, p);
    size_t i = FileRounds::kLead;
    for (; i + 9 <= n; i += 9)
        rounds.Nine(p + i);
    return FileChecksumBytewise(rounds.Sum(), p + i, n - i);
}

uint32_t DataChecksumDensePortable(uint32_t s, const uint8_t* p, size_t n) { return DenseBody<false>(s, p, n); }
uint32_t DataChecksumDenseExtract(uint32_t s, const uint8_t* p, size_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return DenseBody<true>(s, p, n);
#else
    return DenseBody<false>(s, p, n);
#endif
}
uint32_t DataChecksumDense(uint32_t s, const uint8_t* p, size_t n) {
    return HasBitFieldExtract() ? DataChecksumDenseExtract(s, p, n) : DataChecksumDensePortable(s, p, n);
}

uint32_t DataChecksumGroups(uint32_t s, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i + 64 <= n) {
        const size_t stretch = std::min(kDenseStretch, (n - i) / 64 * 64);
        uint64_t masks[kDenseStretch / 64];
        size_t nonZero = 0;
        for (size_t g = 0; g < stretch / 64; ++g) {
            masks[g] = NonZeroMask64(p + i + 64 * g);
            nonZero += static_cast<size_t>(std::popcount(masks[g]));
        }
        // Skipping zero bytes pays only where there are many of them
        // (measured: the dense kernel wins from about a third non-zero).
        if (nonZero * 8 > stretch * 3) {
            s = DataChecksumDense(s, p + i, stretch);
        } else {
            for (size_t g = 0; g < stretch / 64; ++g) {
                const uint64_t mask = masks[g];
                // A group with few zeros is stepped over byte by byte.
                if (std::popcount(mask) > 44)
                    s = DataChecksumBytewise(s, p + i + 64 * g, 64);
                else if (mask != 0)
                    s = DataGroup(s, p + i + 64 * g, mask);
            }
        }
        i += stretch;
    }
    return DataChecksumBytewise(s, p + i, n - i);
}

#if QMV_WIDE_KERNELS

// No work beside the chain.
struct NoSideWork {
    size_t Plan(size_t, size_t) { return 0; }
    void Step() {}
};

// The FileChecksum rounds of a coded body, spread over the stretches of
// the data in proportion.
class FileSideWork {
public:
    FileSideWork(const uint8_t* body, size_t m)
        : body_(body), m_(m), rounds_(0, body), total_((m - FileRounds::kLead) / 9) {}

    // Rounds due by the time the data up to position end of n is done.
    size_t Plan(size_t end, size_t n) {
        const size_t target = static_cast<size_t>((static_cast<unsigned __int128>(total_) * end) / n);
        const size_t due = target - done_;
        done_ = target;
        return due;
    }
    void Step() {
        rounds_.Nine(body_ + at_);
        at_ += 9;
    }
    uint32_t Finish() {
        for (; done_ < total_; ++done_)
            Step();
        return FileChecksumBytewise(rounds_.Sum(), body_ + at_, m_ - at_);
    }

private:
    const uint8_t* body_;
    size_t m_;
    FileRounds rounds_;
    size_t total_;
    size_t done_ = 0;
    size_t at_ = FileRounds::kLead;
};

// The groups above pay for a mispredicted branch whenever the number of
// non-zero bytes in a group changes. Here the non-zero bytes of a stretch
// are first packed into a list without a branch, each with the rotation it
// is due, and the chain then runs down the list in one loop. The chain waits
// two cycles for every byte and leaves most of the processor idle, so other
// work given as side is done in the same loop, a step per eight bytes.
template <class Side>
QMV_TARGET_COMPRESS uint32_t DataChecksumCompactingWith(uint32_t s, const uint8_t* p, size_t n, Side& sideWork) {
    Side side = sideWork; // a local, so that its state can stay in registers
    constexpr size_t kStretch = kDenseStretch;
    // Rotation of a byte's step counted from the start of its 64-byte group,
    // as 13 x position mod 32; 13 x 64 is a multiple of 32, so every group
    // starts afresh and the last byte of a group stands at 13 x 63 = 19.
    alignas(64) static constexpr auto kTurns = [] {
        std::array<uint8_t, 64> t{};
        for (size_t k = 0; k < 64; ++k)
            t[k] = static_cast<uint8_t>((13 * k) % 32);
        return t;
    }();
    constexpr uint32_t kGroupEnd = (13 * 63) % 32;
    constexpr size_t kPerSideStep = 8;
    const __m512i turns = _mm512_load_si512(kTurns.data());
    // How far the list may be written: a group adds at most its 64 bytes
    // and one end entry, and its compressed store always writes 64 bytes
    // from the count so far. So after the last of the kStretch / 64 groups
    // the highest entry written is (groups - 1) x 65 + 64, an index below
    // groups x 65.
    constexpr size_t kGroups = kStretch / 64;
    constexpr size_t kListBound = kGroups * 65;
    alignas(64) uint8_t bytes[kStretch + 64];
    alignas(64) uint8_t at[kStretch + 64];
    static_assert(sizeof bytes >= kListBound && sizeof at >= kListBound);
    size_t i = 0;
    while (i + 64 <= n) {
        const size_t stretch = std::min(kStretch, (n - i) / 64 * 64);
        if constexpr (std::is_same_v<Side, NoSideWork>) {
            // Where most bytes count, packing them costs more than it skips
            // (measured: from a little over half non-zero): the stretch is
            // taken by the low bytes.
            size_t nonZero = 0;
            for (size_t g = 0; g < stretch; g += 64) {
                const __m512i v = _mm512_loadu_si512(p + i + g);
                nonZero += static_cast<size_t>(_mm_popcnt_u64(_mm512_test_epi8_mask(v, v)));
            }
            if (nonZero * 16 > stretch * 9) {
                s = DataChecksumDense(s, p + i, stretch);
                i += stretch;
                continue;
            }
        }
        size_t count = 0;
        for (size_t g = 0; g < stretch; g += 64) {
            const __m512i v = _mm512_loadu_si512(p + i + g);
            const __mmask64 nonZero = _mm512_test_epi8_mask(v, v);
            _mm512_storeu_si512(bytes + count, _mm512_maskz_compress_epi8(nonZero, v));
            // Positions are kept as rotations: the step in front of a byte
            // turns by its rotation less that of the byte before it, the
            // zeros between included.
            _mm512_storeu_si512(at + count, _mm512_maskz_compress_epi8(nonZero, turns));
            count += static_cast<size_t>(_mm_popcnt_u64(nonZero));
            // A group with non-zero bytes ends with an entry for its last
            // byte, zero or not, to finish the group's turning (a zero adds
            // nothing). A group of zeros turns by 13 x 64: not at all.
            bytes[count] = 0;
            at[count] = kGroupEnd;
            count += nonZero != 0;
        }
        i += stretch;
        size_t sideSteps = side.Plan(i, n);
        uint32_t before = kGroupEnd; // where the previous group ended
        auto chain = [&](size_t k) {
            const uint32_t a = at[k];
            s = AddLowByte(std::rotl(s, int((a - before) & 31u)), bytes[k]);
            before = a;
        };
        size_t k = 0;
        for (; sideSteps > 0 && k + kPerSideStep <= count; k += kPerSideStep, --sideSteps) {
            for (size_t u = 0; u < kPerSideStep; ++u)
                chain(k + u);
            side.Step();
        }
        for (; k < count; ++k)
            chain(k);
        for (; sideSteps > 0; --sideSteps)
            side.Step();
    }
    sideWork = side;
    return DataChecksumBytewise(s, p + i, n - i);
}

QMV_TARGET_COMPRESS uint32_t DataChecksumCompacting(uint32_t s, const uint8_t* p, size_t n) {
    NoSideWork none;
    return DataChecksumCompactingWith(s, p, n, none);
}

bool HasCompactingKernel() { return HasWideCompression(); }

#else

bool HasCompactingKernel() { return false; }
uint32_t DataChecksumCompacting(uint32_t s, const uint8_t* p, size_t n) { return DataChecksumGroups(s, p, n); }

#endif

uint32_t DataChecksumKernel(uint32_t s, const uint8_t* p, size_t n) {
    return HasCompactingKernel() ? DataChecksumCompacting(s, p, n) : DataChecksumGroups(s, p, n);
}

void BothChecksums(const uint8_t* data, size_t n, const uint8_t* body, size_t m, uint32_t& dataSum,
                   uint32_t& fileSum) {
#if QMV_WIDE_KERNELS
    if (HasCompactingKernel() && m >= 64) {
        FileSideWork file(body, m);
        dataSum = DataChecksumCompactingWith(49, data, n, file);
        fileSum = file.Finish();
        return;
    }
#endif
    dataSum = DataChecksumKernel(49, data, n);
    fileSum = FileChecksumKernel(0, body, m);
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
