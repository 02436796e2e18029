#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Cpu.h"
#include "platform/WideKernels.h"
#include "savegame/SaveGame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The web edition is built without threads.
#if defined(__EMSCRIPTEN__)
#define QMV_ENCODER_THREADS 0
#else
#define QMV_ENCODER_THREADS 1
#include <system_error>
#include <thread>
#endif

namespace qmv {

namespace {

constexpr size_t kMaxBlock = 125;
constexpr size_t kBytesPerProgressStep = 5001;

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// Index of the lowest zero byte of v, which must hold one.
inline size_t FirstZeroByte(uint64_t v) {
    constexpr uint64_t lo = 0x0101010101010101ull, hi = 0x8080808080808080ull;
    return static_cast<size_t>(std::countr_zero((v - lo) & ~v & hi)) / 8;
}
inline bool HasZeroByte(uint64_t v) {
    constexpr uint64_t lo = 0x0101010101010101ull, hi = 0x8080808080808080ull;
    return ((v - lo) & ~v & hi) != 0;
}

// How many bytes from p on equal p[0], at most limit (limit >= 1).
inline size_t RunLength(const uint8_t* p, size_t limit) {
    const uint64_t pattern = 0x0101010101010101ull * p[0];
    size_t k = 1;
    while (k + 8 <= limit) {
        const uint64_t diff = Load64(p + k) ^ pattern;
        if (diff != 0)
            return k + static_cast<size_t>(std::countr_zero(diff)) / 8;
        k += 8;
    }
    while (k < limit && p[k] == p[0])
        ++k;
    return k;
}

// The first j in [1, limit) with p[j] == p[j - 1], or limit if none.
inline size_t FirstRepeat(const uint8_t* p, size_t limit) {
    size_t j = 1;
    while (j + 8 <= limit) {
        const uint64_t same = Load64(p + j) ^ Load64(p + j - 1);
        if (HasZeroByte(same))
            return j + FirstZeroByte(same);
        j += 8;
    }
    while (j < limit && p[j] != p[j - 1])
        ++j;
    return j;
}

// Bit maps of a stretch of the data for the fast block coder. With
// E_i = (x_i == x_{i+1}), the blocks that the coder writes start exactly at
// the positions B_i = !E_{i-1} && (E_i || E_{i-2}): where a run begins, and
// right after the last byte of a run. Only the 125-byte limits add starts
// of their own: the coder cuts long blocks itself, and codes from the data
// the one block a map cannot place, a literal right after a run cut at 125.
class BlockMap {
public:
    static constexpr size_t kStretch = 4096;
    // Bits looked at past the stretch: a block that starts in it ends at
    // most 125 bytes later.
    static constexpr size_t kAhead = 192;
    static constexpr size_t kWords = (kStretch + kAhead) / 64;
    // Bytes read from the start of the stretch on: the compares of the
    // last word look one byte past it.
    static constexpr size_t kReach = kStretch + kAhead + 1;
    static_assert((kStretch + kAhead) % 64 == 0 && kReach == 64 * kWords + 1);
    // A mapped block starts in the stretch and its copies read at most
    // kMaxBlock + 15 bytes from its start (16 at a time).
    static_assert(kStretch + kMaxBlock + 15 <= kReach);

    // The maps of the stretch from start; the data must hold kReach bytes
    // from start on, and 64 bytes in front of it unless start is 0.
    void Make(const uint8_t* data, size_t start, KernelFlags kernels) {
        before_ = start == 0 ? 0 : EqualNext(data + start - 64);
        EqualWords(data + start, equal_, kernels);
        uint64_t prev = before_;
        for (size_t w = 0; w < kWords; ++w) {
            const uint64_t e = equal_[w];
            starts_[w] = ~(e << 1 | prev >> 63) & (e | e << 2 | prev >> 62);
            prev = e;
        }
        // Past the look-ahead every position counts as a start, so that a
        // search always ends; such a block is longer than any limit.
        starts_[kWords] = ~uint64_t(0);
    }

    // Bit i: E at position 64 w + i of the stretch.
    uint64_t Equal(size_t w) const { return equal_[w]; }
    uint64_t Starts(size_t w) const { return starts_[w]; }
    // E at a position of the stretch, or just in front of it.
    bool EqualAt(ptrdiff_t r) const {
        if (r < 0)
            return (before_ >> (64 + r)) & 1;
        return (equal_[size_t(r) >> 6] >> (size_t(r) & 63)) & 1;
    }

    // Bit k set when x[k] == x[k + 1], for the 64 positions from x.
    static uint64_t EqualNext(const uint8_t* x) {
#if defined(__SSE2__)
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * k + 1));
            m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * k);
        }
        return m;
#else
        uint64_t m = 0;
        for (int k = 0; k < 64; ++k)
            m |= uint64_t(x[k] == x[k + 1]) << k;
        return m;
#endif
    }

private:
    // The E words of a whole stretch, with the widest compares the
    // processor has.
    static void EqualWords(const uint8_t* x, uint64_t* e, KernelFlags kernels);

    uint64_t before_ = 0;
    uint64_t equal_[kWords];
    uint64_t starts_[kWords + 1];
};

// The E words of a stretch: one body, compiled for each kind of processor
// with the 64-byte compare that suits it.
template <uint64_t (*EqualNext)(const uint8_t*)> QMV_FORCE_INLINE void EqualWordsBody(const uint8_t* x, uint64_t* e) {
    for (size_t w = 0; w < BlockMap::kWords; ++w)
        e[w] = EqualNext(x + 64 * w);
}

void EqualWordsPortable(const uint8_t* x, uint64_t* e) { EqualWordsBody<BlockMap::EqualNext>(x, e); }

#if QMV_WIDE_KERNELS
QMV_TARGET_WIDE inline uint64_t EqualNextWide(const uint8_t* x) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(x), _mm512_loadu_si512(x + 1));
}
QMV_TARGET_WIDE void EqualWordsWide(const uint8_t* x, uint64_t* e) { EqualWordsBody<EqualNextWide>(x, e); }
#endif

void BlockMap::EqualWords(const uint8_t* x, uint64_t* e, [[maybe_unused]] KernelFlags kernels) {
#if QMV_WIDE_KERNELS
    if (kernels & kWideVectors)
        return EqualWordsWide(x, e);
#endif
    EqualWordsPortable(x, e);
}

// The block coder. Between blocks it is always idle with nothing pending,
// so it works block by block: the byte-wise state machine (idle, run,
// literal) writes exactly the blocks that this makes, at the same limits.
struct BlockCoder {
    const uint8_t* in;
    size_t size;
    uint8_t* out;
    size_t pos = 0;
    size_t nextProgress = kBytesPerProgressStep;

    void Progressed() {
        if (pos >= nextProgress) {
            Progress = static_cast<float>(static_cast<double>(nextProgress) / static_cast<double>(size));
            RedrawProgress();
            nextProgress += kBytesPerProgressStep;
        }
    }

    // One block from the data itself.
    void Block() {
        const uint8_t* p = in + pos;
        const size_t limit = size - pos < kMaxBlock ? size - pos : kMaxBlock;
        const size_t run = RunLength(p, limit);
        size_t taken;
        if (run >= 2) {
            out = WriteBlock(out, CoderState::Run, p, static_cast<int>(run));
            taken = run;
        } else {
            // A literal ends at 125 bytes, at the end of the data, or in
            // front of the byte that begins a repeat: that byte is given
            // up to the run it starts with its twin.
            const size_t j = FirstRepeat(p, limit);
            taken = j == limit ? limit : j - 1;
            out = WriteBlock(out, CoderState::Literal, p, static_cast<int>(taken));
        }
        pos += taken;
        Progressed();
    }

    // Both ways of coding below ask room(n) for CodedRoom(n) bytes at out
    // before they code the blocks that start in the next n bytes.

    // Codes blocks while the next one starts before stop.
    template <class Room> void Run(size_t stop, Room&& room) {
        if (pos >= stop)
            return;
        room(stop - pos);
        while (pos < stop)
            Block();
    }

    // The same blocks as Run, from the block maps, for as long as the maps
    // can be made from the bytes in front of dataEnd; returns with pos at a
    // block start.
    template <class Room>
    void RunMapped(size_t stop, size_t dataEnd, BlockMap& map, KernelFlags kernels, Room&& room) {
        while (pos < stop && pos + BlockMap::kReach <= dataEnd) {
            const size_t start = pos;
            map.Make(in, start, kernels);
            const size_t end = std::min(stop, start + BlockMap::kStretch);
            room(end - start);
            CodeStretch(start, end, map);
        }
    }

private:
    void CodeStretch(size_t start, size_t end, const BlockMap& map) {
        // Locals: the coder's members would be reloaded after every byte
        // stored through out, which may alias them.
        const uint8_t* const in = this->in;
        const size_t size = this->size;
        size_t p = pos;
        uint8_t* o = out;
        size_t progressAt = nextProgress;
        size_t w = 0;
        size_t base = start; // where word w of the maps begins in the data
        uint64_t cur = 0;
        bool run = false;
        // After a block of the data's own coding: moves the search to the
        // starts after p and reads the kind of the block at p. A literal
        // right after a run cut at 125 bytes does not start where the map
        // says, so it is coded from the data as well.
        auto fromData = [&] {
            do {
                pos = p, out = o, nextProgress = progressAt;
                Block();
                p = pos, o = out, progressAt = nextProgress;
            } while (p < end && !map.EqualAt(ptrdiff_t(p - start)) && map.EqualAt(ptrdiff_t(p - start) - 1));
            const size_t r = p - start + 1;
            w = r >> 6;
            base = start + (w << 6);
            cur = map.Starts(w) & (~uint64_t(0) << (r & 63));
            run = map.EqualAt(ptrdiff_t(p - start));
        };
        {
            const size_t r = p - start + 1;
            w = r >> 6;
            base = start + (w << 6);
            cur = map.Starts(w) & (~uint64_t(0) << (r & 63));
            run = map.EqualAt(ptrdiff_t(p - start));
            if (!run && map.EqualAt(ptrdiff_t(p - start) - 1))
                fromData();
        }
        auto progressed = [&] {
            if (p >= progressAt) {
                Progress = static_cast<float>(static_cast<double>(progressAt) / static_cast<double>(size));
                RedrawProgress();
                progressAt += kBytesPerProgressStep;
            }
        };
        // The common case looks at neither the progress nor the end: the
        // loop runs to whichever comes first.
        for (;;) {
            const size_t stop = std::min(end, progressAt);
            while (p < stop) {
                while (cur == 0) {
                    cur = map.Starts(++w);
                    base += 64;
                }
                // Past the look-ahead, next lands a whole look-ahead beyond
                // the stretch, farther than any block reaches.
                const size_t next = base + size_t(std::countr_zero(cur));
                static_assert(BlockMap::kAhead > kMaxBlock);
                const uint8_t* x = in + p;
                // Most blocks: a literal of up to 16 bytes or a run of up to
                // 125, written alike without a branch on their kind, since the
                // kinds follow each other without a pattern to predict.
                if (next - p <= (run ? kMaxBlock : 16)) {
                    const size_t len = next - p;
                    const uint64_t low = cur & (0 - cur);
                    cur ^= low;
                    o[0] = static_cast<uint8_t>(run ? 1 - int(len) : int(len) - 1);
                    std::memcpy(o + 1, x, 16);
                    o += run ? 2 : len + 1;
                    p = next;
                    run = (map.Equal(w) & low) != 0;
                    continue;
                }
                if (w == BlockMap::kWords) {
                    // The block goes on past the map: whole blocks of 125 are
                    // sure while their bytes lie inside it, which they do for
                    // every block that starts in the stretch.
                    static_assert(BlockMap::kAhead >= kMaxBlock);
                    while (p < end) {
                        if (run) {
                            o[0] = static_cast<uint8_t>(1 - int(kMaxBlock));
                            o[1] = in[p];
                            o += 2;
                        } else {
                            o[0] = static_cast<uint8_t>(kMaxBlock - 1);
                            std::memcpy(o + 1, in + p, kMaxBlock);
                            o += kMaxBlock + 1;
                        }
                        p += kMaxBlock;
                        progressed();
                    }
                    break; // on from a new map
                }
                const uint64_t low = cur & (0 - cur);
                cur ^= low;
                if (run) {
                    // Runs of more than 125 go out 125 at a time, each block
                    // starting afresh.
                    while (next - p > kMaxBlock && p < end) {
                        o[0] = static_cast<uint8_t>(1 - int(kMaxBlock));
                        o[1] = *x;
                        o += 2;
                        p += kMaxBlock;
                        progressed();
                    }
                    if (p >= end)
                        break;
                    if (next - p == 1) {
                        // The last byte of the run starts a literal of its own.
                        fromData();
                        continue;
                    }
                    o[0] = static_cast<uint8_t>(1 - int(next - p));
                    o[1] = *x;
                    o += 2;
                } else {
                    // A literal of 124 or more goes out as 125 bytes: the
                    // limit comes before the repeat is seen, so the 125th byte
                    // stays in the literal even where it begins a run.
                    while (next + 1 - p >= kMaxBlock && p < end) {
                        o[0] = static_cast<uint8_t>(kMaxBlock - 1);
                        std::memcpy(o + 1, in + p, kMaxBlock);
                        o += kMaxBlock + 1;
                        p += kMaxBlock;
                        progressed();
                    }
                    if (p > next) {
                        // It took the first byte of the run that follows.
                        if (p >= end)
                            break;
                        run = map.EqualAt(ptrdiff_t(p - start));
                        if (!run)
                            fromData();
                        continue;
                    }
                    if (p >= end && p < next)
                        break;
                    if (p < next) {
                        const size_t len = next - p;
                        o[0] = static_cast<uint8_t>(len - 1);
                        for (size_t k = 0; k < len; k += 16)
                            std::memcpy(o + 1 + k, in + p + k, 16);
                        o += len + 1;
                    }
                }
                p = next;
                run = (map.Equal(w) & low) != 0;
                progressed();
            }
            progressed();
            if (p >= end)
                break;
        }
        pos = p, out = o, nextProgress = progressAt;
    }
};

} // namespace

uint8_t* WriteBlock(uint8_t* out, CoderState kind, const uint8_t* pending, int count) {
    if (kind == CoderState::Run) {
        *out++ = static_cast<uint8_t>(1 - count);
        *out++ = pending[0];
        return out;
    }
    *out++ = static_cast<uint8_t>(count - 1);
    std::memcpy(out, pending, static_cast<size_t>(count));
    return out + count;
}

size_t EncodeBlocks(const uint8_t* data, size_t size, uint8_t* out, KernelFlags kernels) {
    BlockCoder coder{data, size, out};
    BlockMap map;
    // MaxCodedBodySize(size) holds every block and the pieces copied past
    // the last mapped one: the body is at most 4/3 of the data, and the maps
    // stop more than a stretch's look-ahead before its end.
    coder.RunMapped(size, size, map, kernels, [](size_t) {});
    coder.Run(size, [](size_t) {});
    return static_cast<size_t>(coder.out - out);
}

void EncodeSavedGame(MemoryStream& WorkStream, std::string_view CurrentFileName, KernelFlags kernels,
                     [[maybe_unused]] InnerChecksum where) {
    uint8_t* data = WorkStream.Data();
    const size_t size = static_cast<size_t>(WorkStream.Size());
    // Data shorter than 4 bytes has no inner value; it takes the addend of a
    // zero inner value.
    uint32_t inner = size >= 4 ? ReadLE32(data + size - 4) : 0;

    // Beside the coder, the helper reads the bytes in front of the inner
    // value, which the coder reads too and nobody writes, and the coder
    // stops short of the inner value until the helper is joined.
#if QMV_ENCODER_THREADS
    uint32_t besideSum = 0;
    std::thread helper;
    if (inner != 0 &&
        (where == InnerChecksum::Beside ||
         (where == InnerChecksum::Auto && size >= kBesideFrom && UsableProcessors() >= 2))) {
        try {
            helper = std::thread([data, size, &besideSum] { besideSum = DataChecksumOf(data, size - 4); });
        } catch (const std::system_error&) {
            // No thread to be had: the calling thread does it all.
        }
    }
    auto joinHelper = [&] {
        if (helper.joinable()) {
            helper.join();
            inner = besideSum;
            WriteLE32(data + size - 4, inner);
        }
    };
    const bool beside = helper.joinable();
#else
    auto joinHelper = [] {};
    constexpr bool beside = false;
#endif

    // The body is rarely longer than the data, though it may reach 4/3 of
    // it (a literal of one byte followed by a run of two, over and over):
    // it starts with the size of the data and grows only when the blocks
    // need it, so that an edit holds no more than twice the decoded size.
    constexpr size_t kHeadroom = 64 * 1024;
    const size_t most = MaxCodedBodySize(size) + 32;
    MemoryStream ScratchStream;
    BlockCoder coder{data, size, nullptr};
    BlockMap map;
    // CodedRoom for the blocks, and the trailer after them.
    auto room = [&](size_t bytes) {
        const size_t used = static_cast<size_t>(coder.out - ScratchStream.Data());
        const size_t needed = used + CodedRoom(bytes) + 4;
        if (needed > ScratchStream.Capacity()) {
            ScratchStream.Reserve(
                std::min(most, std::max(needed, ScratchStream.Capacity() + ScratchStream.Capacity() / 4)));
            coder.out = ScratchStream.Data() + used;
        }
    };
    // The blocks in front of the inner value do not depend on it, and are
    // the body's first bytes as they stay: they are coded first, and their
    // FileChecksum is taken while the inner value's is (beside, or side by
    // side on this thread); the rest of the body's continues from it.
    size_t summed = 0;
    uint32_t fileSum = 0;
    bool refreshed = false;
    try {
        ScratchStream.Reserve(std::min(most, size + kHeadroom));
        coder.out = ScratchStream.Data();
        if (inner != 0) {
            coder.RunMapped(size, size - 4, map, kernels, room);
            summed = static_cast<size_t>(coder.out - ScratchStream.Data());
            if (beside) {
                fileSum = FileChecksumOf(ScratchStream.Data(), summed);
            } else {
                BothChecksumsOf(data, size - 4, inner, ScratchStream.Data(), summed, fileSum);
                WriteLE32(data + size - 4, inner);
                refreshed = true;
            }
        }
        joinHelper();
    } catch (...) {
        // A failure leaves the inner value refreshed all the same.
        joinHelper();
        if (inner != 0 && !beside && !refreshed)
            WriteLE32(data + size - 4, DataChecksumOf(data, size - 4));
        throw;
    }
    coder.RunMapped(size, size, map, kernels, room);
    coder.Run(size, room);

    uint8_t* const body = ScratchStream.Data();
    const size_t used = static_cast<size_t>(coder.out - body);
    fileSum = FileChecksumOf(body + summed, used - summed, fileSum);
    WriteLE32(body + used, fileSum + TrailerAddend(CurrentFileName, inner));
    ScratchStream.Resize(used + 4);
    ScratchStream.ShrinkToFit();
    WorkStream.Swap(ScratchStream);
    WorkStream.SetPosition(WorkStream.Size());
}

} // namespace qmv
