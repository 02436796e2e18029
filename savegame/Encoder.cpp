#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Cpu.h"
#include "platform/WideKernels.h"
#include "savegame/SaveGame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qmv {

namespace {

constexpr size_t kMaxBlock = 125;
constexpr size_t kBytesPerProgressStep = 5001;
// Short blocks are copied as one piece of this many bytes.
constexpr size_t kPiece = kCodedPiece;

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
    // kMaxBlock + kPiece - 1 bytes from its start (kPiece at a time).
    static_assert(kStretch + kMaxBlock + kPiece - 1 <= kReach);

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

// Moves the progress on one step once pos has reached it: the fraction
// of the data up to the step, as the byte-by-byte coder reports it.
inline void ProgressPast(size_t pos, size_t& step, size_t size) {
    if (pos >= step) {
        Progress = static_cast<float>(static_cast<double>(step) / static_cast<double>(size));
        RedrawProgress();
        step += kBytesPerProgressStep;
    }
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
        ProgressPast(pos, nextProgress, size);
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
    void RunMapped(size_t stop, size_t dataEnd, BlockMap& map, KernelFlags kernels, Room&& room);
};

// The blocks of one stretch, from its maps. The coder's state is copied in
// and out: its members would be reloaded after every byte stored through
// the output, which may alias them, and the common case's loop keeps its
// own in locals for the same reason.
class StretchCoder {
public:
    StretchCoder(BlockCoder& coder, const BlockMap& map, size_t start, size_t end)
        : coder_(coder), map_(map), in_(coder.in), start_(start), end_(end), p_(coder.pos), o_(coder.out),
          progressAt_(coder.nextProgress) {}

    void Code() {
        Seek();
        if (OffTheMap())
            FromData();
        while (p_ < end_) {
            ShortBlocks(std::min(end_, progressAt_));
            if (p_ >= progressAt_) {
                Progressed();
                continue;
            }
            if (p_ >= end_)
                break;
            const size_t next = NextStart();
            if (w_ == BlockMap::kWords) {
                PastTheMap();
                break;
            }
            const uint64_t taken = TakeStart();
            const Step step = run_ ? LongRun(next) : LongLiteral(next);
            if (step == Step::StretchEnds)
                break;
            if (step == Step::Written) {
                p_ = next;
                run_ = (map_.Equal(w_) & taken) != 0;
                Progressed();
            }
        }
        coder_.pos = p_, coder_.out = o_, coder_.nextProgress = progressAt_;
    }

private:
    // What a long block did: written up to the next start; the state
    // found again from the maps or the data; or the stretch ended inside.
    enum class Step { Written, Resumed, StretchEnds };

    // The starts after p_ and the kind of the block at p_, from the maps.
    void Seek() {
        const size_t r = p_ - start_ + 1;
        w_ = r >> 6;
        base_ = start_ + (w_ << 6);
        cur_ = map_.Starts(w_) & (~uint64_t(0) << (r & 63));
        run_ = map_.EqualAt(ptrdiff_t(p_ - start_));
    }
    // A block at the last byte of a run, which the maps do not place: a
    // literal right after a run cut at 125 bytes.
    bool OffTheMap() const {
        return !map_.EqualAt(ptrdiff_t(p_ - start_)) && map_.EqualAt(ptrdiff_t(p_ - start_) - 1);
    }
    // Such blocks are coded from the data, until the maps place the next.
    void FromData() {
        do {
            coder_.pos = p_, coder_.out = o_, coder_.nextProgress = progressAt_;
            coder_.Block();
            p_ = coder_.pos, o_ = coder_.out, progressAt_ = coder_.nextProgress;
        } while (p_ < end_ && OffTheMap());
        Seek();
    }
    size_t NextStart() {
        while (cur_ == 0) {
            cur_ = map_.Starts(++w_);
            base_ += 64;
        }
        return base_ + size_t(std::countr_zero(cur_));
    }
    // Takes the start found out of the search; its bit in word w_.
    uint64_t TakeStart() {
        const uint64_t low = cur_ & (0 - cur_);
        cur_ ^= low;
        return low;
    }
    void Progressed() { ProgressPast(p_, progressAt_, coder_.size); }

    void PutRun(size_t count, uint8_t byte) {
        o_[0] = static_cast<uint8_t>(1 - int(count));
        o_[1] = byte;
        o_ += 2;
    }
    void PutWholeLiteral() {
        o_[0] = static_cast<uint8_t>(kMaxBlock - 1);
        std::memcpy(o_ + 1, in_ + p_, kMaxBlock);
        o_ += kMaxBlock + 1;
    }

    void ShortBlocks(size_t stop);
    Step LongRun(size_t next);
    Step LongLiteral(size_t next);
    void PastTheMap();

    BlockCoder& coder_;
    const BlockMap& map_;
    const uint8_t* const in_;
    const size_t start_, end_;
    size_t p_;
    uint8_t* o_;
    size_t progressAt_;
    size_t w_ = 0, base_ = 0; // the word of the maps searched, and where it begins in the data
    uint64_t cur_ = 0;        // its starts not yet taken
    bool run_ = false;        // the kind of the block at p_
};

// Most blocks, until stop or a longer block: a literal of up to kPiece
// bytes or a run of up to 125, written alike without a branch on their
// kind, since the kinds follow each other without a pattern to predict.
// Past the look-ahead the next start lands a whole look-ahead beyond the
// stretch, farther than any block reaches, so the one length test also
// stops there.
void StretchCoder::ShortBlocks(size_t stop) {
    static_assert(BlockMap::kAhead > kMaxBlock);
    size_t p = p_, w = w_, base = base_;
    uint8_t* o = o_;
    uint64_t cur = cur_;
    bool run = run_;
    while (p < stop) {
        while (cur == 0) {
            cur = map_.Starts(++w);
            base += 64;
        }
        const size_t next = base + size_t(std::countr_zero(cur));
        const size_t len = next - p;
        if (len > (run ? kMaxBlock : kPiece))
            break;
        const uint64_t low = cur & (0 - cur);
        cur ^= low;
        o[0] = static_cast<uint8_t>(run ? 1 - int(len) : int(len) - 1);
        std::memcpy(o + 1, in_ + p, kPiece);
        o += run ? 2 : len + 1;
        p = next;
        run = (map_.Equal(w) & low) != 0;
    }
    p_ = p, w_ = w, base_ = base, o_ = o, cur_ = cur, run_ = run;
}

// A run of more than 125 goes out 125 at a time, each block starting
// afresh.
StretchCoder::Step StretchCoder::LongRun(size_t next) {
    while (next - p_ > kMaxBlock && p_ < end_) {
        PutRun(kMaxBlock, in_[p_]);
        p_ += kMaxBlock;
        Progressed();
    }
    if (p_ >= end_)
        return Step::StretchEnds;
    if (next - p_ == 1) {
        // The last byte of the run starts a literal of its own.
        FromData();
        return Step::Resumed;
    }
    PutRun(next - p_, in_[p_]);
    return Step::Written;
}

// A literal of 124 or more goes out as 125 bytes: the limit comes before
// the repeat is seen, so the 125th byte stays in the literal even where it
// begins a run.
StretchCoder::Step StretchCoder::LongLiteral(size_t next) {
    while (next + 1 - p_ >= kMaxBlock && p_ < end_) {
        PutWholeLiteral();
        p_ += kMaxBlock;
        Progressed();
    }
    if (p_ > next) {
        // It took the first byte of the run that follows.
        if (p_ >= end_)
            return Step::StretchEnds;
        run_ = map_.EqualAt(ptrdiff_t(p_ - start_));
        if (!run_)
            FromData();
        return Step::Resumed;
    }
    if (p_ >= end_ && p_ < next)
        return Step::StretchEnds;
    if (p_ < next) {
        const size_t len = next - p_;
        o_[0] = static_cast<uint8_t>(len - 1);
        for (size_t k = 0; k < len; k += kPiece)
            std::memcpy(o_ + 1 + k, in_ + p_ + k, kPiece);
        o_ += len + 1;
    }
    return Step::Written;
}

// The block goes on past the maps: whole blocks of 125 are sure while
// their bytes lie inside them, which they do for every block that starts
// in the stretch.
void StretchCoder::PastTheMap() {
    static_assert(BlockMap::kAhead >= kMaxBlock);
    while (p_ < end_) {
        if (run_)
            PutRun(kMaxBlock, in_[p_]);
        else
            PutWholeLiteral();
        p_ += kMaxBlock;
        Progressed();
    }
}

template <class Room>
void BlockCoder::RunMapped(size_t stop, size_t dataEnd, BlockMap& map, KernelFlags kernels, Room&& room) {
    while (pos < stop && pos + BlockMap::kReach <= dataEnd) {
        const size_t start = pos;
        map.Make(in, start, kernels);
        const size_t end = std::min(stop, start + BlockMap::kStretch);
        room(end - start);
        StretchCoder(*this, map, start, end).Code();
    }
}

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

void EncodeSavedGame(MemoryStream& WorkStream, std::string_view CurrentFileName, KernelFlags kernels) {
    uint8_t* data = WorkStream.Data();
    const size_t size = static_cast<size_t>(WorkStream.Size());
    // Data shorter than 4 bytes has no inner value; it takes the addend of a
    // zero inner value.
    uint32_t inner = size >= 4 ? ReadLE32(data + size - 4) : 0;

    // The body is rarely longer than the data, though it may reach 4/3 of
    // it (a literal of one byte followed by a run of two, over and over):
    // it starts with the size of the data and kHeadroom and grows only
    // when the blocks need it, so that an edit holds no more than twice the
    // decoded size. It never needs more than the longest body, the reach of
    // the last piece copied past it, and the trailer.
    constexpr size_t kHeadroom = 64 * 1024;
    const size_t most = MaxCodedBodySize(size) + (kCodedPiece - 1) + 4;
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
    // FileChecksum is taken side by side with the inner value's; the rest
    // of the body's continues from it.
    size_t summed = 0;
    uint32_t fileSum = 0;
    try {
        ScratchStream.Reserve(std::min(most, size + kHeadroom));
        coder.out = ScratchStream.Data();
        if (inner != 0)
            coder.RunMapped(size, size - 4, map, kernels, room);
    } catch (...) {
        // A failure leaves the inner value refreshed all the same.
        if (inner != 0)
            WriteLE32(data + size - 4, DataChecksumOf(data, size - 4));
        throw;
    }
    if (inner != 0) {
        summed = static_cast<size_t>(coder.out - ScratchStream.Data());
        BothChecksumsOf(data, size - 4, inner, ScratchStream.Data(), summed, fileSum);
        WriteLE32(data + size - 4, inner);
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
